#pragma once
// The reply of the DF-e distribution (retDistDFeInt): the NSUs of the answer and one docZip
// per document, each a summary (resNFe, resEvento) or a full document (nfeProc,
// procEventoNFe) compressed with gzip in Base64, unpacked and read here.
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {
namespace distdfe {

// Summary of a document, as the distribution reports it.
class TresNFe {
public:
    std::string chNFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    rtl::TDateTime dhEmi = 0;
    dfe::TpcnTipoNFe tpNF = dfe::tnEntrada;
    rtl::Currency vNF;
    std::string digVal;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;
    dfe::TSituacaoDFe cSitNFe = dfe::snAutorizado;
};

class TresEvento {
public:
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chNFe;
    rtl::TDateTime dhEvento = 0;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    int nSeqEvento = 0;
    std::string xEvento;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;
};

class TDetEventoCTe {
public:
    std::string chCTe;
    dfe::TpcteModal modal = dfe::mdRodoviario;
    rtl::TDateTime dhEmi = 0;
    std::string nProt;
    rtl::TDateTime dhRecbto = 0;
};

class TDetEventoEmit {
public:
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

class TprocEvento_DetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    TDetEventoCTe CTe;
    TDetEventoEmit emit;
};

class TprocEvento_RetInfEvento {
public:
    std::string Id;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    rtl::TDateTime dhRegEvento = 0;
    std::string nProt;
};

class TprocEvento {
public:
    std::string Id;
    int cOrgao = 0;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string CNPJ;
    std::string chNFe;
    rtl::TDateTime dhEvento = 0;
    dfe::TpcnTpEvento tpEvento = dfe::teCCe;
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

class TdocZipCollectionItem {
public:
    std::string NSU;
    dfe::TSchemaNFe schema = dfe::schErro;
    std::string InfZip;
    TresNFe resNFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    std::string XML;
};
using TdocZipCollection = TNFeCollection<TdocZipCollectionItem>;

class TRetDistDFeInt {
public:
    TRetDistDFeInt();
    ~TRetDistDFeInt();
    TRetDistDFeInt(const TRetDistDFeInt&) = delete;
    TRetDistDFeInt& operator=(const TRetDistDFeInt&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    rtl::TDateTime dhResp = 0;
    std::string ultNSU;
    std::string maxNSU;
    TdocZipCollection& docZip() { return FdocZip; }
    std::string XML;

    // False without the root; a damaged content (bad Base64, a damaged or oversized gzip
    // member, a malformed date) raises rtl::Exception with its message, the items read
    // until then staying.
    bool LerXml();
    bool LerXMLFromFile(const std::string& CaminhoArquivo);

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TdocZipCollection FdocZip;
};

}  // namespace distdfe

using distdfe::TRetDistDFeInt;

}  // namespace nfe
