/*
 * Gives windows common building blocks: a warning box, button rows driven by actions, key tests, a
 * read-only grid and a label that shrinks its font. The functions keep no state. The label's
 * paintEvent asks FonteAjustada for the size at each painting, so a new text or width needs no
 * extra call.
 */
#include "pos/uJanela.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

#include "platform/db/DB.h"
#include "platform/ui/Dialogs.h"

namespace janela {

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }

bool EmEdicao(const db::TDataSet& ds) {
    return ds.State() == db::TDataSetState::dsEdit || ds.State() == db::TDataSetState::dsInsert;
}

// The buttons belong to the form, but the layout comes back without a parent: the caller has to
// place it.
QHBoxLayout* BarraBotoes(QWidget* form, std::initializer_list<QAction*> acoes) {
    auto* barra = new QHBoxLayout;
    for (QAction* a : acoes) {
        auto* b = new QPushButton(a->text(), form);
        b->setToolTip(a->toolTip());
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        barra->addWidget(b);
    }
    barra->addStretch(1);
    return barra;
}

bool Tecla(QEvent* event, std::initializer_list<int> teclas) {
    if (event->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    for (int t : teclas)
        if (k == t) return true;
    return false;
}

QTableView* GradeSomenteLeitura(QWidget* pai) {
    auto* g = new QTableView(pai);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Goes down one point at a time until the widest word fits, or until 9 points. A font already at 9
// or less is returned as it is.
QFont TPainelAjustado::FonteAjustada() const {
    QFont f = font();
    const int largura = contentsRect().width();
    if (largura <= 0) return f;
    const QStringList palavras = text().split(' ', Qt::SkipEmptyParts);
    const auto cabe = [&](const QFont& fonte) {
        const QFontMetrics m(fonte);
        for (const QString& p : palavras)
            if (m.horizontalAdvance(p) > largura) return false;
        return true;
    };
    while (f.pointSize() > 9 && !cabe(f)) f.setPointSize(f.pointSize() - 1);
    return f;
}

void TPainelAjustado::paintEvent(QPaintEvent* event) {
    const QFont f = FonteAjustada();
    // With the font unchanged QLabel paints itself; otherwise its colour, alignment and wrapping
    // are repeated by hand below.
    if (f == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(f);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextWordWrap, text());
}

}  // namespace janela

