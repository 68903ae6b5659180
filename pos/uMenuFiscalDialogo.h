#pragma once
// Ctrl+Alt+M on a dialog of the till: the Menu Fiscal over it, after the
// printer is tested and the PAF-ECF checks run (whatever the state of the
// printer layer).
class QAction;
class QWidget;

// The dialog's "Menu Fiscal" action (no button, the key only).
QAction* AdicionaMenuFiscalDialogo(QWidget* dialogo);
