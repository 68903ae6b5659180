#pragma once
// The plain dialog window the till's dialogs derive from: fixed size, centred
// on the screen, with key preview and hints.
#include "platform/ui/Forms.h"

class TFrmPadrao : public ui::TForm {
public:
    explicit TFrmPadrao(QWidget* parent = nullptr);
    ~TFrmPadrao() override;
};
