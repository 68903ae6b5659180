/*
 * Creates the components the till works with, gives them their starting settings and connects the
 * fiscal printer's events to methods of this object. After most document events the printer's
 * clock is copied into two global variables, and before a Z reduction the serial number and first
 * COO are saved. The object publishes itself through the global DmBrio at the end of construction
 * and withdraws on destruction. The printer holds a plain pointer to the signer, so the order of
 * release matters.
 */
#include "paf/uDmBrio.h"

#include "core/uLibrary.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/danfe/BrioNFeDANFCeFortes.h"
#include "nfe/danfe/BrioNFeDANFEFR.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/validador/BrioValidador.h"
#include "sped/BrioSPEDPisCofins.h"
#include "sped/BrioSintegra.h"
#include "sped/BrioSpedFiscal.h"
#include "platform/ui/Dialogs.h"

namespace paf {

// Null until a constructor has finished and after that object is destroyed, so code that may run
// outside that span must test it.
TDmBrio* DmBrio = nullptr;
const char* const cPathSPEDFiscal = "/var/lib/quendor/sped/";

TDmBrio::TDmBrio()
    : BrioEAD1(std::make_unique<TBrioEAD>()),
      BrioBlocoX1(std::make_unique<TBrioBlocoX>()),
      BrioECF1(std::make_unique<ecf::TBrioECF>()),
      BrioBAL1(std::make_unique<TBrioBAL>()),
      BrioCNIEE1(std::make_unique<TBrioCNIEE>()),
      BrioIBPTax1(std::make_unique<TBrioIBPTax>()),
      BrioSPEDFiscal1(std::make_unique<sped::TBrioSPEDFiscal>()),
      BrioSintegra1(std::make_unique<::TBrioSintegra>()),
      BrioValidador1(std::make_unique<validador::TBrioValidador>()),
      BrioSPEDPisCofins1(std::make_unique<sped::epc::TBrioSPEDPisCofins>()),
      BrioNFe1(std::make_unique<nfe::TBrioNFe>()),
      BrioNFeDANFCeFortes1(std::make_unique<nfe::TBrioNFeDANFCeFortes>()),
      BrioNFeDANFEFR1(std::make_unique<nfe::TBrioNFeDANFEFR>()) {
    // Both SPED generators get the same delimiter, trimming, two-decimal mask and output folder;
    // change the two blocks together.
    BrioSPEDFiscal1->SetDelimitador("|");
    BrioSPEDFiscal1->SetTrimString(true);
    BrioSPEDFiscal1->SetCurMascara("#0.00");
    BrioSPEDFiscal1->SetPath(cPathSPEDFiscal);
    BrioSPEDPisCofins1->SetDelimitador("|");
    BrioSPEDPisCofins1->SetTrimString(true);
    BrioSPEDPisCofins1->SetCurMascara("#0.00");
    BrioSPEDPisCofins1->SetPath(cPathSPEDFiscal);
    BrioSintegra1->VersaoValidador = vv524;
    BrioSintegra1->Informa88SME = false;
    BrioSintegra1->Informa88SMS = false;
    BrioSintegra1->Informa88EAN = false;
    BrioSintegra1->Informa88C = false;
    BrioSintegra1->InformaSapiMG = false;
    BrioValidador1->TipoDocto = validador::docGTIN;
    BrioValidador1->IgnorarChar = "./-";
    {
        auto& cfg = BrioNFe1->Configuracoes();
        cfg.Geral().SetSSLLib(dfe::libCapicomDelphiSoap);
        cfg.Geral().SetFormaEmissao(dfe::teContingencia);
        cfg.Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
        cfg.Geral().ValidarDigest = false;
        cfg.Geral().IncluirQRCodeXMLNFCe = false;
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().AguardarConsultaRet = 15000;
        cfg.WebServices().AjustaAguardaConsultaRet = true;
        cfg.WebServices().QuebradeLinha = "|";
        // The handler captures a bare this. That holds because the component is a member and does
        // not outlive the object.
        BrioNFe1->OnStatusChange = [this](void* Sender) { BrioNFe1StatusChange(Sender); };
        // The masks for quantity and unit price show two decimals with grouped thousands, so
        // further decimals do not appear; both receipt layouts use the same ones.
        BrioNFeDANFCeFortes1->CasasDecimais()._Mask_qCom = "###,###,###,##0.00";
        BrioNFeDANFCeFortes1->CasasDecimais()._Mask_vUnCom = "###,###,###,##0.00";
        BrioNFeDANFEFR1->CasasDecimais()._Mask_qCom = "###,###,###,##0.00";
        BrioNFeDANFEFR1->CasasDecimais()._Mask_vUnCom = "###,###,###,##0.00";
    }
    BrioCNIEE1->ProxyPort = "8080";
    BrioCNIEE1->URLDownload = "http://www.fazenda.mg.gov.br/empresas/ecf/files/Tabela_CNIEE.bin";
    BrioBAL1->SetPorta("COM1");
    // Mail goes to port 25 of this same machine without SSL or TLS, so a local mail server has to
    // be listening unless these settings are replaced.
    BrioMail1.Host = "127.0.0.1";
    BrioMail1.Port = "25";
    BrioMail1.SetSSL = false;
    BrioMail1.SetTLS = false;
    BrioMail1.Attempts = 3;
    BrioMail1.DefaultCharset = "UTF-8";
    BrioNCMs1.ProxyPort = "8080";
    BrioNCMs1.UrlConsulta = "http://www4.receita.fazenda.gov.br/simulador/PesquisarNCM.jsp?";
    // The casts to the common base give the list a single element type, so one loop can set up two
    // components of different classes.
    for (TBrioDFeConfiguracaoMinima* c : {static_cast<TBrioDFeConfiguracaoMinima*>(&BrioCTe1),
                                          static_cast<TBrioDFeConfiguracaoMinima*>(&BrioNFSe1)}) {
        c->SSLLib = dfe::libCapicomDelphiSoap;
        c->FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
        c->UF = "SP";
        c->AguardarConsultaRet = 0;
        c->QuebradeLinha = "|";
    }
    BrioIBPTax1->ProxyPort = "8080";
    BrioBlocoX1->Configuracoes().Geral().SetSSLLib(dfe::libCapicomDelphiSoap);
    BrioBlocoX1->Configuracoes().Geral().SetFormatoAlerta("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");

    ecf::TBrioECF& ecf = *BrioECF1;
    ecf.SetPorta("procurar");
    ecf.SetReTentar(false);
    ecf.SetDescricaoGrande(true);
    ecf.QuebraLinhaRodape = false;
    // This and the next texts carry format placeholders. A reworded message must keep their
    // number, type and order: the report text takes a string and then a number, the pause text two
    // numbers, copy first and seconds second.
    ecf.SetMsgAguarde("Aguardando a resposta da Impressora: %d segundos");
    ecf.SetMsgTrabalhando("Impressora está trabalhando");
    ecf.SetMsgRelatorio("Imprimindo %s  %dª Via ");
    ecf.SetMsgPausaRelatorio("Destaque a %dª via, <ENTER> proxima, %d seg.");
    ecf.SetPaginaDeCodigo(0);
    ecf.SetDecimaisPreco(2);
    // The printer receives a plain pointer and does not own the signer, which must therefore exist
    // as long as the printer does.
    ecf.SetEAD(BrioEAD1.get());
    ecf.SetArqLOG("briolog.txt");
    ecf.ConfigBarras()->MostrarCodigo = true;
    ecf.ConfigBarras()->LarguraLinha = 3;
    ecf.ConfigBarras()->Altura = 10;
    ecf.ConfigBarras()->Margem = 0;
    ecf.InfoRodapeCupom().Imposto.ModoCompacto = false;

    // The handlers from here on pass each event to a method of this object, dropping arguments the
    // method does not need.
    ecf.OnDepoisAbreCupom = [this](const std::string& a, const std::string& b, const std::string& c) {
        BrioECF1DepoisAbreCupom(a, b, c);
    };
    ecf.OnDepoisLeituraX = [this](ecf::TBrioECFComponenteBase* s) { BrioECF1DepoisLeituraX(s); };
    ecf.OnDepoisReducaoZ = [this](ecf::TBrioECFComponenteBase* s) { BrioECF1DepoisReducaoZ(s); };
    ecf.OnDepoisAbreRelatorioGerencial = [this](int i) { BrioECF1DepoisAbreRelatorioGerencial(i); };
    ecf.OnDepoisFechaRelatorio = [this](ecf::TBrioECFComponenteBase* s) { BrioECF1DepoisFechaRelatorio(s); };
    ecf.OnDepoisSangria = [this](double, const std::string&, const std::string&, const std::string&) {
        BrioECF1DepoisDocumentoNaoFiscal();
    };
    // Copies the handler assigned just above, so it must come after it; a copy taken earlier would
    // be empty. Changing OnDepoisSangria later does not change this one.
    ecf.OnDepoisSuprimento = ecf.OnDepoisSangria;
    ecf.OnDepoisFechaNaoFiscal = [this](const std::string&, int) { BrioECF1DepoisDocumentoNaoFiscal(); };
    ecf.OnDepoisAbreCupomVinculado = [this](ecf::TBrioECFComponenteBase*) { BrioECF1DepoisDocumentoNaoFiscal(); };
    // Runs before the reduction, unlike the document handlers above, because the values it saves
    // belong to the day about to be closed.
    ecf.OnAntesReducaoZ = [this](ecf::TBrioECFComponenteBase* s) { BrioECF1AntesReducaoZ(s); };
    ecf.SetOnErrorSemPapel([this](ecf::TBrioECFComponenteBase* s) { BrioECF1ErrorSemPapel(s); });
    ecf.SetOnMsgPoucoPapel([this](ecf::TBrioECFComponenteBase* s) { BrioECF1MsgPoucoPapel(s); });
    ecf.SetOnMsgAguarde([this](const std::string& m) { BrioECF1MsgAguarde(m); });
    ecf.SetOnAguardandoRespostaChange([this](ecf::TBrioECFComponenteBase* s) { BrioECF1AguardandoRespostaChange(s); });
    ecf.OnChangeEstado = [this](ecf::TBrioECFEstado a, ecf::TBrioECFEstado b) { BrioECF1ChangeEstado(a, b); };
    ecf.OnErrorFechaNaoFiscal = [this](bool& t) { BrioECF1ErrorFechaNaoFiscal(t); };
    ecf.OnErrorCancelaNaoFiscal = [this](bool& t) { BrioECF1ErrorCancelaNaoFiscal(t); };
    ecf.OnErrorFechaRelatorio = [this](bool& t) { BrioECF1ErrorFechaRelatorio(t); };
    // Done last, so whoever finds DmBrio set finds the components configured and the events
    // connected.
    DmBrio = this;
}

TDmBrio::~TDmBrio() {
    // Cleared only if it still points here; a newer instance that has taken the place stays
    // reachable.
    if (DmBrio == this) DmBrio = nullptr;
    BrioBAL1.reset();
    BrioECF1.reset();  // the printer goes before the signer it uses
    BrioEAD1.reset();
}

// Splits the printer's clock into a day and a time by formatting it and parsing the text back. A
// clock of 45000.75 leaves 45000 as the date and 0.75, 18:00:00, as the time. The date uses
// ShortDateFormat because StrToDate reads that same pattern. Nothing is caught here, so a failure
// to read the clock goes on to the caller that raised the event.
void TDmBrio::GravaDataHoraDocumentoECF() {
    const auto& fs = rtl::FormatSettings();
    ::DataDocumentoECF = rtl::StrToDate(rtl::FormatDateTime(fs.ShortDateFormat, BrioECF1->DataHora()));
    ::HoraDocumentoECF = rtl::StrToTime(rtl::FormatDateTime("hh:nn:ss", BrioECF1->DataHora()));
}

void TDmBrio::BrioECF1DepoisAbreCupom(const std::string&, const std::string&, const std::string&) {
    GravaDataHoraDocumentoECF();
}
void TDmBrio::BrioECF1DepoisLeituraX(ecf::TBrioECFComponenteBase*) { GravaDataHoraDocumentoECF(); }
void TDmBrio::BrioECF1DepoisReducaoZ(ecf::TBrioECFComponenteBase*) { GravaDataHoraDocumentoECF(); }
void TDmBrio::BrioECF1DepoisAbreRelatorioGerencial(int) { GravaDataHoraDocumentoECF(); }
void TDmBrio::BrioECF1DepoisFechaRelatorio(ecf::TBrioECFComponenteBase*) { GravaDataHoraDocumentoECF(); }
// Shared by cash withdrawal, cash supply, the closing of a non-fiscal receipt and the opening of a
// linked one; their signatures differ, so it takes no arguments.
void TDmBrio::BrioECF1DepoisDocumentoNaoFiscal() { GravaDataHoraDocumentoECF(); }

void TDmBrio::BrioECF1AntesReducaoZ(ecf::TBrioECFComponenteBase*) {
    // Both values are reset first, so a printer that does not answer cannot leave those of an
    // earlier reduction behind.
    COOInicialAntesZ = 0;
    SerieAntesZ.clear();
    try {
        SerieAntesZ = BrioECF1->NumSerie();
        // The printer gives the number as text: " 001234 " becomes 1234, and text that is not a
        // number becomes 0, the same value as no answer. If only this call fails, the serial
        // number read before it is kept.
        COOInicialAntesZ = rtl::StrToIntDef(rtl::Trim(BrioECF1->NumCOOInicial()), 0);
    } catch (const std::exception&) {
        // Not answered: the Z goes on, its first COO is taken from the reductions stored.
        COOInicialAntesZ = 0;
    }
}

// Change the model through this method and not on the component directly: it installs the
// paper-out handler again after SetModelo, so the handler is in place whatever the change of model
// does to it.
void TDmBrio::DefineModeloECF(ecf::TBrioECFModelo AModelo) {
    BrioECF1->SetModelo(AModelo);
    BrioECF1->SetOnErrorSemPapel([this](ecf::TBrioECFComponenteBase* s) { BrioECF1ErrorSemPapel(s); });
}

void TDmBrio::BrioECF1ErrorSemPapel(ecf::TBrioECFComponenteBase*) {
    // Counted before the message, so the count is right even if the dialog fails. Whatever the
    // dialog throws is swallowed, to keep it from breaking into the printer operation that raised
    // the event.
    ++FFaltasDePapel;
    try {
        ui::ShowMessage("ECF Sem papel. Verifique!");
    } catch (...) {
    }
}

// These events are connected but deliberately have no effect here; behaviour added to one of them
// takes hold without touching the constructor.
void TDmBrio::BrioECF1MsgPoucoPapel(ecf::TBrioECFComponenteBase*) {}
void TDmBrio::BrioECF1MsgAguarde(const std::string&) {}
void TDmBrio::BrioECF1AguardandoRespostaChange(ecf::TBrioECFComponenteBase*) {}
void TDmBrio::BrioECF1ChangeEstado(ecf::TBrioECFEstado, ecf::TBrioECFEstado) {}
// The flag is left as it came in, here and in the next two, so the value set by the printer
// component stands.
void TDmBrio::BrioECF1ErrorFechaNaoFiscal(bool&) {}
void TDmBrio::BrioECF1ErrorCancelaNaoFiscal(bool&) {}
void TDmBrio::BrioECF1ErrorFechaRelatorio(bool&) {}

// Status changes of the NF-e component are received and ignored.
void TDmBrio::BrioNFe1StatusChange(void*) {}

}  // namespace paf
