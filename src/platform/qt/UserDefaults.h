#pragma once
// The user's store of this application's preferences (QSettings). Keys are
// lower-cased before use, so they ignore letter case; an empty key stores
// nothing.

#include <QString>

#include <memory>
#include <string>
#include <string_view>

class QSettings;

namespace platform::qt {

// kept-for-design: only App's ReadRegistry and WriteRegistry use the
// store, and nothing in the program calls them.
class UserDefaults {
public:
    UserDefaults();                              // the user's own store
    explicit UserDefaults(QString iniFilePath);  // a store in one file
    ~UserDefaults();
    // The text stored under the key, "" when there is none.
    std::string load(std::string_view key);
    void save(std::string_view key, std::string_view value);

private:
    // kept-for-design: a helper of load and save.
    QSettings& store();  // opened on first use and kept
    QString iniFilePath_;
    std::unique_ptr<QSettings> store_;
};

}  // namespace platform::qt
