/*
 * Builds form rows of edits keyed by field name and moves text between them and a data set's
 * current record. Adiciona fills the FEdits map that the other instance methods work on, so it
 * must run before Lista, Carrega or Grava can reach a field. Lista rehouses an edit already in the
 * map inside a combo box, which leaves the map entry valid, and Itens can supply the combo's rows
 * from a query.
 */
#include "pos/uCamposTela.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include "core/uLibrary.h"
#include "platform/db/DB.h"
#include "platform/db/SqlExpr.h"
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
        // A field the data set lacks, a closed set and an empty set all blank the edit, so no text
        // of an earlier record stays behind.
        const db::TField* f = ds.FindField(campo);
        e->setText(f && ds.Active() && !ds.IsEmpty() ? QString::fromStdString(rtl::TrimRight(f->AsString())) : QString());
    }
}

void TCamposTela::Grava(db::TDataSet& ds) {
    for (auto& [campo, e] : FEdits) {
        // Read-only edits are display only: their text never goes back to the record.
        if (e->isReadOnly()) continue;
        db::TField* f = ds.FindField(campo);
        if (!f) continue;
        // An empty edit is stored as a cleared field, not as an empty string.
        const std::string v = e->text().toStdString();
        if (v.empty())
            f->Clear();
        else
            f->SetAsString(v);
    }
}


QComboBox* TCamposTela::Lista(const std::string& campo,
                              const std::vector<std::pair<std::string, std::string>>& itens) {
    // The field must have been added by Adiciona; at() throws for an unknown name.
    QLineEdit* edit = FEdits.at(campo);
    QWidget* pagina = edit->parentWidget();
    auto* caixa = new QComboBox(pagina);
    caixa->setObjectName(QString::fromStdString("Cbx" + campo));
    auto* modelo = new QStandardItemModel(0, 2, caixa);
    for (const auto& [codigo, descricao] : itens)
        modelo->appendRow({new QStandardItem(QString::fromStdString(codigo)),
                           new QStandardItem(QString::fromStdString(descricao))});
    caixa->setModel(modelo);
    auto* vista = new QTableView(caixa);
    vista->horizontalHeader()->hide();
    vista->horizontalHeader()->setStretchLastSection(true);
    vista->verticalHeader()->hide();
    vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista->setShowGrid(false);
    vista->resizeColumnToContents(0);
    caixa->setView(vista);
    caixa->setModelColumn(0);
    caixa->setMinimumContentsLength(4);
    // The combo takes the edit's place in the layout while the edit still sits there.
    // replaceWidget hands back the old layout item, which the caller owns and must delete.
    if (pagina && pagina->layout()) delete pagina->layout()->replaceWidget(edit, caixa);
    // The field's own edit, so that it is loaded, written and typed into as before.
    caixa->setEditable(true);
    caixa->setInsertPolicy(QComboBox::NoInsert);
    caixa->setLineEdit(edit);
    // Filling the list can select its first row, so selection and text are reset to start blank.
    caixa->setCurrentIndex(-1);
    edit->clear();
    return caixa;
}

std::vector<std::pair<std::string, std::string>> TCamposTela::Itens(const std::string& sql) {
    std::vector<std::pair<std::string, std::string>> itens;
    // Without a connection the list is simply empty.
    if (!ConexaoGlobal) return itens;
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add(sql);
    q.Open();
    for (; !q.Eof(); q.Next())
        itens.emplace_back(rtl::Trim(q.Fields(0).AsString()),
                           q.FieldCount() > 1 ? rtl::Trim(q.Fields(1).AsString()) : std::string());
    return itens;
}
