#pragma once
// TDmBrio: the data module that hosts the till's device and fiscal-file
// components for the whole life of the process, with their settings, and
// the printer events the rest of the system relies on.
#include <memory>

#include "ecf/BrioECF.h"
#include "paf/BrioBAL.h"
#include "paf/BrioBlocoX.h"
#include "paf/BrioCNIEE.h"
#include "paf/BrioComponentes.h"
#include "paf/BrioEAD.h"
#include "paf/BrioIBPTax.h"

class TBrioSintegra;
namespace sped {
class TBrioSPEDFiscal;
namespace epc {
class TBrioSPEDPisCofins;
}
}  // namespace sped
namespace validador {
class TBrioValidador;
}
namespace nfe {
class TBrioNFe;
class TBrioNFeDANFCeFortes;
class TBrioNFeDANFEFR;
}

namespace paf {

class TDmBrio {
public:
    TDmBrio();
    ~TDmBrio();
    TDmBrio(const TDmBrio&) = delete;
    TDmBrio& operator=(const TDmBrio&) = delete;

    // Components, in declaration order (the EAD signer first: the printer uses it).
    std::unique_ptr<TBrioEAD> BrioEAD1;
    std::unique_ptr<TBrioBlocoX> BrioBlocoX1;
    std::unique_ptr<ecf::TBrioECF> BrioECF1;
    std::unique_ptr<TBrioBAL> BrioBAL1;
    std::unique_ptr<TBrioCNIEE> BrioCNIEE1;
    std::unique_ptr<TBrioIBPTax> BrioIBPTax1;
    std::unique_ptr<sped::TBrioSPEDFiscal> BrioSPEDFiscal1;
    std::unique_ptr<::TBrioSintegra> BrioSintegra1;
    std::unique_ptr<validador::TBrioValidador> BrioValidador1;
    std::unique_ptr<sped::epc::TBrioSPEDPisCofins> BrioSPEDPisCofins1;
    // Hosted with their settings; the till drives none of them but the NCM list.
    TBrioMail BrioMail1;
    TBrioSAT BrioSAT1;
    TBrioDocumentoImpresso BrioSATExtratoFortes1;
    TBrioPosPrinter BrioPosPrinter1;
    TBrioDocumentoImpresso BrioSATExtratoESCPOS1;
    TBrioNCMs BrioNCMs1;
    TBrioCTe BrioCTe1;
    TBrioNFSe BrioNFSe1;
    TBrioDocumentoImpresso BrioNFSeDANFSeFR1;
    TBrioBoleto BrioBoleto1;
    TBrioDocumentoImpresso BrioBoletoFCFortes1;
    TBrioExtenso BrioExtenso1;

    // Switches the printer model and binds again the paper-out handler,
    // which the component drops with the old driver.
    void DefineModeloECF(ecf::TBrioECFModelo AModelo);
    // Paper-out notices so far: an operation that met one is checked again.
    int FaltasDePapel() const { return FFaltasDePapel; }

    // NFC-e issue; the till sets its run-time settings before each use.
    std::unique_ptr<nfe::TBrioNFe> BrioNFe1;
    // Its NFC-e receipt, linked to it by the till (after it: it goes first).
    std::unique_ptr<nfe::TBrioNFeDANFCeFortes> BrioNFeDANFCeFortes1;
    // The DANFE on A4, hosted beside it for NF-e.
    std::unique_ptr<nfe::TBrioNFeDANFEFR> BrioNFeDANFEFR1;

    // Handlers bound to BrioECF1.
    void BrioECF1DepoisAbreCupom(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco);
    void BrioECF1DepoisLeituraX(ecf::TBrioECFComponenteBase* Sender);
    void BrioECF1DepoisReducaoZ(ecf::TBrioECFComponenteBase* Sender);
    void BrioECF1DepoisAbreRelatorioGerencial(int Indice);
    void BrioECF1DepoisFechaRelatorio(ecf::TBrioECFComponenteBase* Sender);
    // A withdrawal, a supply, a non-fiscal receipt or a linked voucher: each document is recorded
    // under the printer's date and time once it is printed, not those of the document before it.
    void BrioECF1DepoisDocumentoNaoFiscal();
    // Before a Z: the printer's first COO of the day it closes (a printer whose Z data do not
    // carry it answers it only until the Z).
    void BrioECF1AntesReducaoZ(ecf::TBrioECFComponenteBase* Sender);
    // That first COO and the printer's serial, as read before the last Z of this run; 0 and empty
    // when none was read.
    int COOInicialAntesZ = 0;
    std::string SerieAntesZ;
    void BrioECF1ErrorSemPapel(ecf::TBrioECFComponenteBase* Sender);
    void BrioECF1MsgPoucoPapel(ecf::TBrioECFComponenteBase* Sender);
    void BrioECF1MsgAguarde(const std::string& Mensagem);
    void BrioECF1AguardandoRespostaChange(ecf::TBrioECFComponenteBase* Sender);
    void BrioECF1ChangeEstado(ecf::TBrioECFEstado EstadoAnterior, ecf::TBrioECFEstado EstadoAtual);
    void BrioECF1ErrorFechaNaoFiscal(bool& Tratado);
    void BrioECF1ErrorCancelaNaoFiscal(bool& Tratado);
    void BrioECF1ErrorFechaRelatorio(bool& Tratado);
    // Bound to BrioNFe1's OnStatusChange; does nothing.
    void BrioNFe1StatusChange(void* Sender);

private:
    int FFaltasDePapel = 0;
    // DataDocumentoECF / HoraDocumentoECF from the printer's clock.
    void GravaDataHoraDocumentoECF();
};

// The folder the SPED writer starts with: a fixed one, not where the program runs. The Menu Fiscal
// sets its own folder before every file.
extern const char* const cPathSPEDFiscal;

// The one instance, set while it lives.
extern TDmBrio* DmBrio;

}  // namespace paf
