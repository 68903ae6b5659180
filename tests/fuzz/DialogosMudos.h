/*
 * Gives code that opens boxes a screenless answerer, handed once to ui::SetDialogs, which accepts
 * messages where it can and refuses text entry and file choices.
 */
#pragma once
// For the targets whose code shows boxes: every box answered with its first button, unseen.
#include <memory>

#include "platform/ui/Dialogs.h"

namespace fuzz {

class DialogosMudos : public ui::IDialogs {
public:
    int MessageDlg(const std::string&, const std::string&, ui::TMsgDlgType, ui::TMsgDlgButtons b) override {
        // Yes is tested before OK; a box offering neither gets mrCancel.
        if (b & ui::mbYes) return ui::mrYes;
        if (b & ui::mbOK) return ui::mrOk;
        return ui::mrCancel;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&, bool) override { return false; }
    bool OpenFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFile(const std::string&, const std::string&, std::string&) override { return false; }
};

inline void InstalaDialogosMudos() {
    // The static's initialiser runs once per process, so repeated calls install nothing more.
    static const bool feito = [] {
        ui::SetDialogs(std::make_unique<DialogosMudos>());
        return true;
    }();
    (void)feito;
}

}  // namespace fuzz
