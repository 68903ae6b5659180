#pragma once
// The Menu Fiscal: the range of the outputs (dates, CRZ or COO), the sales of
// a period as a signed SPED EFD file with its progress and cancellation, the
// Bloco X files waiting to be sent, and the restricted mode of the printer
// layer, which disables what the fiscal printer cannot give.
#include <string>

#include "core/uFrmPadrao.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/SysUtils.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TFrmMenuFiscal : public TFrmPadrao {
public:
    explicit TFrmMenuFiscal(QWidget* parent = nullptr);
    ~TFrmMenuFiscal() override;

    QGroupBox* GrpFaixa;
    QLineEdit *EdInicio, *EdFim, *EdtCNPJCPF;
    QDateEdit *Datai, *Dataf;
    QCheckBox *ChData, *ChCOO;
    QRadioButton *RdLMFCompleta, *RdLMFSimplificada, *RdEstoqueTotal, *RdEstoqueParcial;
    QComboBox *CbxMes, *CbxAno;
    QLabel* StatusBar1;
    QProgressBar *ProgressBar1, *ProgressBar2;
    QLabel *LbMensagem, *LbRegistros;
    QPushButton* BtnCancelar;
    QPushButton *BtnLeituraX, *BtnLMF, *BtnArqMF, *BtnArquivo, *BtnArq1704, *BtnIdentifica, *BtnVendas,
        *BtnTabIndTec, *BtnParamentros, *BtnMovimento, *BtnTransfMesa, *BtnEncerrantes, *BtnAbastecPend,
        *BtnEspelho, *BtnFiscoRedZ, *BtnFiscoEst, *BtnVendasIdent, *BtnEncerrar;

    db::TClientDataSet CdsInventario, CdsUFST;
    std::string NomeArquivo;

    void FormCreate();
    void FormShow();
    void ChDataClick();
    void ChCOOClick();
    void BtnLeituraXClick();
    void BtnLMFClick();
    void BtnArqMFClick();
    void BtnArquivoClick();
    void BtnArq1704Click();
    void BtnEspelhoClick();
    void BtnTransfMesaClick();
    void BtnIdentificaClick();
    void BtnParamentrosClick();
    void BtnEncerrantesClick();
    void BtnAbastecPendClick();
    void BtnVendasClick();
    void BtnFiscoRedZClick();
    void BtnFiscoEstClick();
    void BtnTabIndTecClick();
    void BtnMovimentoClick();
    void BtnVendasIdentClick();
    void BtnEncerrarClick();
    std::string GeraNomeArquivo(bool pExtensao);

private:
    void VendasPeriodo(const std::string& Tipo, rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void PreencheAnos();
    void ArquivosXML(int Tipo);
    bool EstadoPermite(bool AceitaBloqueada);
    void ArquivoMemoria(bool MFD);
    void ArquivoTexto(bool Espelho);
    void Gerando(bool Ativo);
    // The commands' buttons held while one runs, and given back as they were.
    void Bloqueia(bool Ativo);
    int FBloqueios = 0;
};
