#pragma once
// The program's dialogs: Qt message, input and file boxes with Portuguese buttons.
#include <string>

#include "platform/ui/Dialogs.h"

namespace ui {

class TQtDialogs : public IDialogs {
public:
    int MessageDlg(const std::string& caption, const std::string& text, TMsgDlgType type,
                   TMsgDlgButtons buttons) override;
    int MessageDlgDefault(const std::string& caption, const std::string& text, TMsgDlgType type,
                          TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                    bool password) override;
    bool OpenFile(const std::string& caption, const std::string& filter, std::string& path) override;
    bool SaveFile(const std::string& caption, const std::string& filter, std::string& path) override;
    bool SelectItem(const std::string& caption, const std::string& text, const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows, int& index) override;
};

// A filter of the form "Arquivos XML|*.xml|Todos|*.*" as Qt writes it
// ("Arquivos XML (*.xml);;Todos (*.*)").
std::string QtFileFilter(const std::string& filter);

// The answer of a box that cannot be shown: Cancel, else No, else the first button.
int EscapeResult(TMsgDlgButtons buttons);

}  // namespace ui
