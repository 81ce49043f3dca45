/*
 * Reads and writes string settings through a QSettings made on first use: the application's
 * default store, or an INI file when a path was given. Keys are lowercased, so lookups ignore
 * case.
 */
#include "platform/qt/UserDefaults.h"

#include <QSettings>

namespace platform::qt {
namespace {

// kept-for-design: a helper of load and save.
QString keyOf(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())).toLower(); }

}  // namespace

UserDefaults::UserDefaults() = default;
UserDefaults::UserDefaults(QString iniFilePath) : iniFilePath_(std::move(iniFilePath)) {}
UserDefaults::~UserDefaults() = default;

// Made lazily by the first load or save and reused after, so construction touches no settings.
QSettings& UserDefaults::store() {
    if (!store_) {
        store_ = iniFilePath_.isEmpty() ? std::make_unique<QSettings>()
                                        : std::make_unique<QSettings>(iniFilePath_, QSettings::IniFormat);
    }
    return *store_;
}

std::string UserDefaults::load(std::string_view key) {
    const QString k = keyOf(key);
    if (k.isEmpty()) return {};  // nothing is ever stored under the empty key
    return store().value(k).toString().toStdString();
}

void UserDefaults::save(std::string_view key, std::string_view value) {
    const QString k = keyOf(key);
    // A key that is empty after lowercasing is dropped, matching load.
    if (k.isEmpty()) return;
    store().setValue(k, QString::fromUtf8(value.data(), qsizetype(value.size())));
}

}  // namespace platform::qt
