#pragma once
// The lookup window template: a search bar (kind and text), the result grid
// over CdsConsulta and the list buttons. Descendants supply the SQL and the
// behaviour of the list actions.
#include <memory>

#include "core/uFrmPadrao.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmConsPadrao : public TFrmPadrao {
public:
    explicit TFrmConsPadrao(QWidget* parent = nullptr);
    ~TFrmConsPadrao() override;

    QComboBox* CbxTipoPesq;
    QLineEdit* EdtLocalizar;
    QPushButton* SbLocalizar;
    QPushButton* SbNovo;
    QPushButton* SbAlterar;
    QPushButton* SbExcluir;
    QPushButton* SbImprimir;
    QPushButton* BitBtn1;
    QTableView* GridDados;

    QAction* ActLocalizar;
    QAction* ActNovo;
    QAction* ActAlterar;
    QAction* ActExcluir;
    QAction* ActImprimir;
    QAction* ActFechar;

    db::TSQLQuery QryConsulta;
    db::TDataSetProvider DspConsulta;
    db::TClientDataSet CdsConsulta;
    std::unique_ptr<db::TDataSource> DataConsulta;

    // Picking mode of a lookup that also serves as a picker.
    bool sApenasConsulta = false;

    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void GridDadosTitleClick(int Column);
    void GridDadosEnter();
    void GridDadosExit();
    int GridTag() const { return FGridTag; }
    // Rereads the grid from CdsConsulta (after a descendant opened it).
    void AtualizaGrid();

    virtual void ActNovoExecute() {}
    virtual void ActAlterarExecute() {}
    virtual void ActExcluirExecute() {}
    virtual void ActImprimirExecute() {}
    virtual void ActLocalizarExecute() {}
    virtual void ActFecharExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<ui::TDataGridModel> FModelo;
    int FGridTag = 0;
};
