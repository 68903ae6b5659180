#include "core/uFrmPadrao.h"

TFrmPadrao::TFrmPadrao(QWidget* parent) : ui::TForm(parent) {
    SetBorderStyle(ui::TBorderStyle::bsSingle);
    SetPosition(ui::TPosition::poScreenCenter);
}

TFrmPadrao::~TFrmPadrao() = default;
