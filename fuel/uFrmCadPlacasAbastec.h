#pragma once
// Pump interventions: settling a pending nozzle loss (accepting its volume as
// a dispensing, or registering an intervention with its report), and the
// maintenance of a nozzle (seals and totalizers before and after).
#include <functional>
#include <string>

#include "core/uFrmPadrao.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFrmCadPlacasAbastec : public TFrmPadrao {
public:
    explicit TFrmCadPlacasAbastec(QWidget* parent = nullptr);
    ~TFrmCadPlacasAbastec() override;

    // Lookup boxes: pumps (data: id, shown number and description), tanks (likewise) and the
    // nozzles of the chosen pump and tank (data: id, shown the controller's nozzle).
    QComboBox *CbxBomba, *CbxTanque, *CbxBico;
    QTableWidget* GridPlacas;
    QFrame* PnDados;
    QFrame* PnTecnico;
    QLineEdit *EdtMotivo, *EdtData, *EdtHora, *EdtJustifica, *EdtJustifica1, *EdtJustifica2, *EdtMedidas,
        *EdtMedidas1, *EdtMedidas2, *EdtEncOcorrencia, *EdtEncAtual, *EdtNumBomba, *EdtNumBico, *EdtNumTanque,
        *EdtCNPJ, *EdtCPF, *EdtLacreRemovido, *EdtLacreAplicado;

    int sIDPerda = 0;            // the loss picked last in this window
    double sEncOcorrencia = 0;   // stored as ENCERRANTE_OUT
    double sEncAtual = 0;        // stored as ENCERRANTE_IN
    bool sPendentesEmitidos = false;
    std::string sNumBico;        // the nozzle of the flow

    // The loss list (TFrmDescontinuidade) and the manual-note window; tests put others in place.
    std::function<int()> EscolhePerda;
    std::function<void()> NotaContingencia;

    void LocalizarAnteriores();
    // Leaving "Tanque": the nozzles of the chosen pump and tank, or the warning.
    void SaiTanque();
    void CarregaCaixas();
    void EfetuarNovoRegistro();
    void EfetuarTrocaPlacas();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void Confirmar();
    void Cancelar();

private:
    bool EmitePendentes();
    void PreenchePainel(bool tecnico);
    void Reinicia(bool reabre);
    int FIDBomba = 0, FIDTanque = 0, FIDBico = 0;
};
