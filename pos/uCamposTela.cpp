#include "pos/uCamposTela.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "platform/db/DB.h"
#include "platform/rtl/StrUtils.h"

void TCamposTela::Adiciona(QWidget* pagina, std::initializer_list<std::pair<const char*, const char*>> campos) {
    auto* form = qobject_cast<QFormLayout*>(pagina->layout());
    if (!form) form = new QFormLayout(pagina);
    for (const auto& [campo, rotulo] : campos) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(QString("Edt") + campo);
        auto* l = new QLabel(QString::fromUtf8(rotulo), pagina);
        l->setBuddy(e);
        form->addRow(l, e);
        FEdits[campo] = e;
    }
}

void TCamposTela::Carrega(const db::TDataSet& ds) {
    for (auto& [campo, e] : FEdits) {
        const db::TField* f = ds.FindField(campo);
        e->setText(f && ds.Active() && !ds.IsEmpty() ? QString::fromStdString(rtl::TrimRight(f->AsString())) : QString());
    }
}

void TCamposTela::Grava(db::TDataSet& ds) {
    for (auto& [campo, e] : FEdits) {
        if (e->isReadOnly()) continue;
        db::TField* f = ds.FindField(campo);
        if (!f) continue;
        const std::string v = e->text().toStdString();
        if (v.empty())
            f->Clear();
        else
            f->SetAsString(v);
    }
}

