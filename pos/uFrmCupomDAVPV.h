#pragma once
// The orders prepared elsewhere (DAVs and pre-sales) that wait for their
// coupon: one is chosen to issue or, a pre-sale, to cancel, or one comes in
// from a text file, by hand or watched for in the folder "txt" beside the
// program. The sale screen reads sIDPedido and sCancelado afterwards.
#include "core/uFrmPadrao.h"

class QAction;
class QTableWidget;
class QTimer;
class QPushButton;

class TFrmCupomDAVPV : public TFrmPadrao {
public:
    explicit TFrmCupomDAVPV(QWidget* parent = nullptr);
    ~TFrmCupomDAVPV() override;

    int sIDPedido = 0;        // 0: closed without a choice
    bool sCancelado = false;  // true: cancel the chosen pre-sale

    QTableWidget* Grid;
    QPushButton* BtnImpTXTDav;
    QTimer* Timer1;
    QAction *ActImprimir, *ActCancelar, *ActEncerrar, *ActAtualizar, *ActImportarTXT;

    void FormShow();
    void ActImprimirExecute();
    void ActCancelarExecute();
    void ActAtualizarExecute();
    void ActImportarTXTExecute();
    void Timer1Timer();
    // The folder "txt" beside the program.
    static std::string PastaTXT();

private:
    void Rearma();
    void CarregaLista();
    int LinhaAtual() const;
};
