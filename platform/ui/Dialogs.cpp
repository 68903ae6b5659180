/*
 * Sends every message and input box through one replaceable IDialogs service, and translates
 * between button sets, captions, modal results and Windows MessageBox flags. The shortcuts look
 * the service up through Dialogs() on each call, so one installed by SetDialogs serves from the
 * next box on.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/QtDialogs.h"

namespace ui {

IDialogs::~IDialogs() = default;

bool IDialogs::SelectItem(const std::string&, const std::string&, const std::vector<std::string>&,
                          const std::vector<std::vector<std::string>>&, int&) {
    return false;
}

// Drops the default button, so a service that cannot preselect one need not override this.
int IDialogs::MessageDlgDefault(const std::string& caption, const std::string& text, TMsgDlgType type,
                                TMsgDlgButtons buttons, TMsgDlgBtn) {
    return MessageDlg(caption, text, type, buttons);
}

namespace {
// A local static is built on first use, so a service can be installed even during static
// initialisation.
std::unique_ptr<IDialogs>& Installed() {
    static std::unique_ptr<IDialogs> installed;
    return installed;
}
}  // namespace

IDialogs& Dialogs() {
    if (auto& installed = Installed()) return *installed;
    // Built at the first call that finds nothing installed, then kept for the rest of the program.
    static TQtDialogs qtDialogs;
    return qtDialogs;
}

std::unique_ptr<IDialogs> SetDialogs(std::unique_ptr<IDialogs> dialogs) {
    // After the swap the parameter holds the previous service, which passes to the caller. A null
    // result means the Qt default was in use, and passing null back restores it.
    std::swap(Installed(), dialogs);
    return dialogs;
}

std::string MsgDlgCaption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return "Aviso";
        case TMsgDlgType::mtError: return "Erro";
        case TMsgDlgType::mtInformation: return "Informação";
        case TMsgDlgType::mtConfirmation: return "Confirmação";
        case TMsgDlgType::mtCustom: break;
    }
    return ApplicationTitle();
}

std::string ButtonText(TMsgDlgBtn button) {
    switch (button) {
        case mbYes: return "Sim";
        case mbNo: return "Não";
        case mbOK: return "OK";
        case mbCancel: return "Cancelar";
        case mbAbort: return "Anular";
        case mbRetry: return "Repetir";
        case mbIgnore: return "Ignorar";
        case mbAll: return "Todos";
    }
    return {};
}

std::vector<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons) {
    static const TMsgDlgBtn order[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll};
    std::vector<TMsgDlgBtn> result;
    // The fixed list decides the order, not the bit values: mbCancel | mbOK (12) gives OK, Cancel.
    for (TMsgDlgBtn b : order)
        if (buttons & b) result.push_back(b);
    return result;
}

// Button bits and results are numbered apart: mbYes is 1 but mrYes is 6. The results equal the
// matching ID* values, which lets MessageBox return them unconverted.
int ButtonResult(TMsgDlgBtn button) {
    switch (button) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbOK: return mrOk;
        case mbCancel: return mrCancel;
        case mbAbort: return mrAbort;
        case mbRetry: return mrRetry;
        case mbIgnore: return mrIgnore;
        case mbAll: return mrAll;
    }
    return mrNone;
}

void ShowMessage(const std::string& text) {
    Dialogs().MessageDlg(ApplicationTitle(), text, TMsgDlgType::mtCustom, mbOK);
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return Dialogs().MessageDlg(MsgDlgCaption(type), text, type, buttons);
}

int MessageBox(const std::string& text, const std::string& caption, int flags) {
    TMsgDlgButtons buttons = mbOK;
    // Each hex digit of the flags is a separate choice. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
    // is 0x124: 4 gives Yes and No, 0x20 the confirmation type, and 1 the second button, No, as
    // default.
    switch (flags & 0xF) {
        case MB_OKCANCEL: buttons = mbOK | mbCancel; break;
        case MB_ABORTRETRYIGNORE: buttons = mbAbort | mbRetry | mbIgnore; break;
        case MB_YESNOCANCEL: buttons = mbYes | mbNo | mbCancel; break;
        case MB_YESNO: buttons = mbYes | mbNo; break;
        case MB_RETRYCANCEL: buttons = mbRetry | mbCancel; break;
        default: break;
    }
    TMsgDlgType type = TMsgDlgType::mtCustom;
    switch (flags & 0xF0) {
        case MB_ICONERROR: type = TMsgDlgType::mtError; break;
        case MB_ICONQUESTION: type = TMsgDlgType::mtConfirmation; break;
        case MB_ICONWARNING: type = TMsgDlgType::mtWarning; break;
        case MB_ICONINFORMATION: type = TMsgDlgType::mtInformation; break;
        default: break;
    }
    const std::vector<TMsgDlgBtn> order = ButtonsInOrder(buttons);
    // Shown order of a Windows box: Retry comes before Cancel, Abort before Retry.
    std::vector<TMsgDlgBtn> shown = order;
    // ButtonsInOrder puts Cancel first, so without this MB_DEFBUTTON2 would preselect Retry
    // instead of Cancel.
    if ((flags & 0xF) == MB_RETRYCANCEL) shown = {mbRetry, mbCancel};
    if ((flags & 0xF) == MB_ABORTRETRYIGNORE) shown = {mbAbort, mbRetry, mbIgnore};
    const int defIndex = (flags & 0xF00) >> 8;
    // Index 0, or one past the buttons shown (MB_OK with MB_DEFBUTTON2 gives 1 of 1), leaves the
    // default to the service.
    if (defIndex > 0 && defIndex < static_cast<int>(shown.size()))
        return Dialogs().MessageDlgDefault(caption, text, type, buttons, shown[defIndex]);
    return Dialogs().MessageDlg(caption, text, type, buttons);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return Dialogs().InputQuery(caption, prompt, value, false);
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def) {
    std::string value = def;
    // Cancelling returns def, the same as accepting it unchanged; a caller that must tell them
    // apart needs InputQuery.
    if (!Dialogs().InputQuery(caption, prompt, value, false)) return def;
    return value;
}

}  // namespace ui
