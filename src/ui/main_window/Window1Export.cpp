// The export from the main window. What is written and copied, and in which
// order, is the engine's (conversion/Export.h); the window adds the busy
// state around the copy, the pending-event pass during it (at most one every
// 15 ms, inside folder copies too), the messages afterwards, and the quit,
// asked for only after an export in which everything arrived. A fault of
// ours ends the export without a message or a quit, logged as critical.
//
// The copy works on what it finds when the export starts: the copy list and
// the current instrument are taken once, so nothing that runs during the
// pending-event passes of the copy can change either. The export writes only
// into the folder that the last conversion read the instrument through.

#include "ui/main_window/Window1.h"

#include "appshared/AppServices.h"
#include "conversion/Export.h"
#include "model/SampleLocator.h"
#include "platform/copy/FileCopy.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/TextBytes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>
#include <string>

namespace ui {
namespace {

// Every message of the export comes up here: modal, as plain text (file
// names may hold anything).
void showExportMessage(QWidget* parent, const QString& text) {
    showMessage(parent, QStringLiteral("Export SFZ"), text, true);
}

// The message after the export, "" when everything arrived.
QString exportMessage(const conversion::ExportResult& r) {
    using Sfz = conversion::ExportResult::Sfz;
    const QString sfzName = fromBytes(model::SfzFileName(r.baseName));
    const QString folderName = fromBytes(model::SamplesFolderName(r.baseName));
    if (r.sfz == Sfz::Failed)
        return QStringLiteral("The SFZ file \"%1\" could not be written: %2.")
            .arg(sfzName, fromBytes(r.sfzStatus.reason()));
    if (r.sfz == Sfz::Refused)
        return QStringLiteral("The SFZ file \"%1\" was not written: it is %2.")
            .arg(sfzName, fromBytes(platform::kUnsafeLinkReason));
    if (r.sfz == Sfz::FolderReplaced)
        return QStringLiteral(
                   "The SFZ file was not written: the folder \"%1\" is no longer the one the instrument was "
                   "converted from. Convert it again (refresh).")
            .arg(fromBytes(r.folderPath));
    if (r.sfz != Sfz::Written) return {};
    if (r.samplesFolderRefused)
        return QStringLiteral("No samples were copied: the folder \"%1\" is %2. The SFZ file was written.")
            .arg(folderName, fromBytes(r.samplesFolderStatus.reason()));
    const std::size_t n = r.copy.notCopied;
    if (n == 0) return {};
    const QString what = n == 1 ? QStringLiteral("1 sample file could not be copied")
                                : QStringLiteral("%1 sample files could not be copied").arg(n);
    return QStringLiteral("%1 into the folder \"%2\" (the first: \"%3\": %4). The SFZ file was written.")
        .arg(what, folderName, fromBytes(r.copy.failedPath), fromBytes(r.copy.status.reason()));
}

// Leaves the busy state on every way out of the copy, a failure included.
class BusyState {
public:
    explicit BusyState(Window1* w) : w_(w) { w_->EingabeMoeglich(false); }
    ~BusyState() {
        if (w_) guarded("Leaving the busy state", [this] { w_->EingabeMoeglich(true); });
    }
    // Leaves it now; a failure here passes on to the caller.
    void leave() {
        Window1* w = w_;
        w_ = nullptr;
        w->EingabeMoeglich(true);
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    Window1* w_;
};

void exportNow(Window1& w) {
    conversion::ExportRequest request;
    request.sfzText = w.textfilestring.str();
    if (const auto instrument = app::services()->currentInstrument()) request.instrumentPath = instrument->path();
    request.instrumentFolder = w.instrumentFolder;
    request.instrumentRights = w.instrumentRights;
    request.copySamples = w.chkBoxCopySFZSamples()->isChecked();
    if (request.copySamples) request.copyList = w.ListeMitSamples;

    std::optional<BusyState> busy;
    conversion::ExportHooks hooks;
    hooks.copyStarts = [&] { busy.emplace(&w); };
    // The copy runs to its end: a quit that comes in a pass waits for it.
    // The first entry's pass comes at once, then at most one per
    // kPassIntervalMs.
    PassPacing pacing;
    hooks.beforeEntry = [&w, &pacing] {
        if (!pacing.due()) return conversion::HookAnswer::Continue;
        w.pendingEventPass();
        pacing.passMade();
        return conversion::HookAnswer::Continue;
    };
    hooks.copyEnds = [&] { busy->leave(); };
    const conversion::ExportResult result = conversion::exportInstrument(request, hooks);
    if (result.outcome == conversion::ExportResult::Outcome::InternalError) {
        // A fault of ours skips the rest, as any failure does: no message,
        // no quit; the busy state is left.
        qCritical("Export of %s ended by an internal error: %s", request.instrumentPath.c_str(),
                  result.failure.c_str());
        busy.reset();
        w.EingabeMoeglich(true);
        return;
    }

    const QString message = exportMessage(result);
    if (!result.written()) {
        // Left although it was never entered (no copy ran).
        w.EingabeMoeglich(true);
        if (!message.isEmpty()) showExportMessage(&w, message);
        return;
    }
    // A written export leaves the busy state twice, as the design has it:
    // once where the copy ends (here when nothing was copied), and once more
    // after the quit is decided. The second finds the controls enabled and
    // makes its pending-event passes again; nothing else changes.
    if (!result.copyRan) w.EingabeMoeglich(true);

    const bool quit = w.btn_AutoQuit()->isChecked() && result.complete();
    w.EingabeMoeglich(true);

    if (!message.isEmpty()) showExportMessage(&w, message);
    // Runs once the export has returned to the event loop.
    if (quit)
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace

// Kept as the window's copy operation; the export itself copies through the
// engine (conversion/Export.h), which calls the same platform copy.
bool Window1::CopyFileOrFolder(const platform::FileItem& source, const platform::FileItem& destinationFolder) {
    return platform::copyFileOrFolder(source, destinationFolder);
}

// The export runs as the window's work: no conversion, load or refill of the
// folder list starts while it runs (one that comes up waits for its end).
void Window1::btn_Export_Action(QPushButton*) {
    runWhenIdle("Export", [this] { exportNow(*this); });
}

}  // namespace ui
