#pragma once
// Small helpers the till's windows share: text conversions, the warning box,
// the edit state of a data set, button bars, key tests and read-only grids.
#include <QLabel>
#include <QString>
#include <initializer_list>
#include <string>

class QAction;
class QEvent;
class QHBoxLayout;
class QTableView;
class QWidget;

namespace db {
class TDataSet;
}

namespace janela {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }
void Aviso(const std::string& texto);
bool EmEdicao(const db::TDataSet& ds);
// One button per action, with its caption, then a stretch.
QHBoxLayout* BarraBotoes(QWidget* form, std::initializer_list<QAction*> acoes);
// Whether the event is a key press of one of the keys.
bool Tecla(QEvent* event, std::initializer_list<int> teclas);
// A grid of whole rows, one selected at a time, not editable.
QTableView* GradeSomenteLeitura(QWidget* pai);

// A panel of large text whose words are never cut: when a word (a file's name) is wider than
// the panel, the text is drawn smaller, down to a legible size, and wraps between words.
class TPainelAjustado : public QLabel {
public:
    using QLabel::QLabel;
    // The font the text is drawn with.
    QFont FonteAjustada() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace janela
