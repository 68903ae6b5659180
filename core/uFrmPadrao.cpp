/*
 * Gives derived dialogs their common window settings, which their own constructors can override
 * afterwards.
 */
#include "core/uFrmPadrao.h"

TFrmPadrao::TFrmPadrao(QWidget* parent) : ui::TForm(parent) {
    SetBorderStyle(ui::TBorderStyle::bsSingle);
    SetPosition(ui::TPosition::poScreenCenter);
    SetKeyPreview(true);
    setAttribute(Qt::WA_AlwaysShowToolTips);  // the hints
}

TFrmPadrao::~TFrmPadrao() = default;
