#pragma once
// The payment window of a sale ("Fechamento do Cupom"): a discount or a
// surcharge on the whole sale, one payment line per kind (F1 to F7) with the
// value dialog, and the confirmation (F10). It writes the order's payment
// rows and totals; the closing reads them.
#include <functional>
#include <string>

#include "core/uFrmPadrao.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class TFrmFecharCupom : public TFrmPadrao {
public:
    explicit TFrmFecharCupom(QWidget* parent = nullptr);
    ~TFrmFecharCupom() override;

    // ---------------------------------------------------------------- state
    double sValorPago = 0;
    double sValorFormaPag = 0;
    int sFormaPag = 0;
    std::string sVincular = "N";
    bool sOK = false;
    double sTroco = 0;
    // The window totals (CdsTotalPago).
    double TATALPAGO = 0;
    double RESTANTE = 0;

    // ---------------------------------------------------------------- controls
    QLabel* LbValorProdutos;
    QLabel* LbValorPago;
    QLabel* LbValorTotal;
    QLabel* LbValorTroco;
    QLabel* LbValorRestante;
    QLineEdit* DbDesc;
    QLineEdit* DbAcres;
    QComboBox* ComboFormaPag;
    QTableWidget* GridPagamentos;
    QAction* ActDinheiro;
    QAction* ActCheque;
    QAction* ActCartao;
    QAction* ActPromissoria;
    QAction* ActCarnet;
    QAction* ActBoleto;
    QAction* ActOutras;
    QAction* ActConfirmar;
    QAction* ActCancelar;

    // ---------------------------------------------------------------- handlers
    void FormShow(QObject* Sender);
    void FormCloseQuery(bool& CanClose);
    void DbDescExit();
    void DbAcresExit();
    // F1 to F7: the kind's precondition, then ActIncluir.
    void IncluiForma(int tipoDocumento);
    void ActIncluirExecute();
    void ExcluiFormaPagamento();
    void ActConfirmarExecute();
    void ActCancelarExecute();
    void ComboFormaPagChange();

    // The value dialog; tests and the program may put another in its place.
    // False when cancelled; `valor` starts at the remainder.
    std::function<bool(const std::string& caption, double& valor)> PerguntaValor;

private:
    void Recalcula();
    void AtualizaTela();
    int Decimais() const;
    double Trunca(double v) const;
    bool ConfereFormaPagto();
    bool FEncerrando = false;
};
