#pragma once
// The dispensing screen: polls the pump controller every 2000 ms while open,
// records what it reports, keeps the communication-loss records up to date,
// lists the pending dispensings and hands the chosen one to the sale screen
// through AbastecimentoAtual; also sends a dispensing to calibration and,
// during a general communication loss, takes a dispensing typed by hand.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/uFrmPadrao.h"

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmCupomAbastecimento : public TFrmPadrao {
public:
    explicit TFrmCupomAbastecimento(QWidget* parent = nullptr);
    ~TFrmCupomAbastecimento() override;

    bool sConectado = false;
    bool sComunica = false;
    std::vector<std::string> ListaAbastecimentos;  // second controller: "NN\r0,000" per nozzle
    std::string sIdentificacao = "N";              // CBC_IDENTIFICADOR taken at show

    QTableView* GridAbastecimentos;
    QLabel* PnInforma;
    QPushButton *BtnAfericao, *BtnEmitir, *BtnAtualizar, *BtnEncerrar, *BtnConexao, *BtnSemComunicacao;
    QTimer* Timer1;

    // The Menu Fiscal window, shown modally (the program binds it).
    static std::function<void()> MostraMenuFiscal;
    // How long the waits between controller steps last, in ms (tests shorten them).
    int sEspera = 1000;

    void FormShow();
    void FormClose();
    void ImprimeRelatoriosPendentes();
    void AtivaConexaoConcentrador();
    void Timer1Timer();
    bool TimerAtivo() const;
    void LeAbastecimentosCompanytec();
    void LeAbastecimentosControlTech();
    void ProcessaArquivoComando();
    void CarregaListaBicos();
    void EnviaPrecos();
    void ActEmitirCupomExecute();
    void ActAfericaoExecute();
    void ActAtualizarExecute();
    void ActSemComunicacaoExecute();
    void ActMenuFiscalExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Painel(int r, int g, int b);
    void Legenda(const std::string& texto);
    void ConfiguraGrade();
    bool VerificaBicoLiberado(const std::string& bico, bool afericao);
    void EsperaMs(int ms);
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};
