/*
 * Turns the TNFe held by reference into XML by walking its groups with one private method per
 * group and sending the tags to an owned TGerador. Items go through GerarDet, which hands the item
 * index to GerarDetProd and GerarDetImposto, and these pass it on to narrower methods that read
 * the item from FNFe again. Tags come out in the order of the calls, so moving a call moves its
 * tag. The methods share the document, the tag writer, the options and the percentage flag;
 * options are read while writing and must be set before GerarXml.
 */
#pragma once
// Writer of the NF-e/NFC-e XML: forms the access key into the document and
// writes every group through the tag writer, recording alerts as it goes.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "nfe/model/pcnNFe.h"

namespace nfe {

// Options of the NF-e writer (the tag writer has its own, in Gerador().Opcoes()).
class TNFeWOpcoes {
public:
    bool AjustarTagNro = true;
    // When false, GerarDetImpostoIPI leaves out the whole IPI group for a CST other than 00, 49,
    // 50 or 99.
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    dfe::TpcnTagAssinatura GerarTagAssinatura = dfe::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    // Makes GerarDetImpostoISSQN check a filled cListServ against the service list; an unknown
    // code then raises an alert.
    bool ValidarListaServicos = false;
};
using TGeradorOpcoes = TNFeWOpcoes;


class TNFeW {
public:
    explicit TNFeW(TNFe& AOwner);
    ~TNFeW();
    TNFeW(const TNFeW&) = delete;
    TNFeW& operator=(const TNFeW&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    TNFe& NFe() { return FNFe; }
    TNFeWOpcoes& Opcoes() { return *FOpcoes; }

    bool GerarXml();
    std::string ObterNomeArquivo() const;

private:
    // Layout version of the document; the group methods compare it with limits such as 2.00, 3.10
    // and 4.00 to choose tags and sizes.
    double VersaoDF() const { return FNFe.infNFe.Versao(); }
    bool Modelo55() const { return FNFe.Ide.modelo == 55; }
    // Date, time and the UTC offset of the issuer's state.
    std::string DataHoraComFuso(rtl::TDateTime dataHora, const TFusoLido* lido = nullptr) const;
    // Percentage kind and size: four decimals from 3.10, two before.
    dfe::TpcnTipoCampo tcTaxa() const { return FUsar_tcDe4 ? dfe::tcDe4 : dfe::tcDe2; }
    // Must go together with tcTaxa: both read the same flag, so a percentage has four decimals
    // with size 7 or two decimals with size 5.
    int maxTaxa() const { return FUsar_tcDe4 ? 7 : 5; }
    void AlertaOcorrencias(const std::string& id, const std::string& tag, const std::string& descricao, int maximo);
    void AlertaUF(const std::string& id, const std::string& tag, const std::string& descricao,
                  const std::string& UF);

    void GerarInfNFe();
    void GerarIde();
    void GerarIdeNFref();
    void GerarRefNFe(int i);
    void GerarRefNF(int i);
    void GerarRefNFP(int i);
    void GerarRefCTe(int i);
    void GerarRefECF(int i);
    void GerarEmit();
    void GerarEmitEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    std::string GerarDestEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarLocal(const TLocal& local, char prefixo, const std::string& grupo, bool ajustar);
    void GerarautXML();
    void AjustarMunicipioUF(int cPais, std::string& UF, std::string& xMun, int& cMun) const;
    std::string ObterNomeMunicipio(const std::string& xMun, const std::string& UF, int cMun) const;

    void GerarDet();
    void GerarDetProd(int i);
    void GerarDetProdNVE(int i);
    void GerarDetProdDI(int i);
    void GerarDetProdDIadi(int i, int j);
    void GerarDetProddetExport(int i);
    void GerarDetProdRastro(int i);
    void GerarDetProdVeicProd(int i);
    void GerarDetProdMed(int i);
    void GerarDetProdArma(int i);
    void GerarDetProdComb(int i);
    void GerarDetProdCombCIDE(int i);
    void GerarDetProdCombencerrante(int i);
    void GerarDetProdCombICMS(int i);
    void GerarDetProdCombICMSInter(int i);
    void GerarDetProdCombICMSCons(int i);

    void GerarDetImposto(int i);
    void GerarDetImpostoICMS(int i);
    void GerarDetImpostoIPI(int i);
    void GerarDetImpostoII(int i);
    void GerarDetImpostoPIS(int i);
    void GerarDetImpostoPISST(int i);
    void GerarDetImpostoCOFINS(int i);
    void GerarDetImpostoCOFINSST(int i);
    void GerarDetImpostoISSQN(int i);
    void GerarDetImpostoICMSUFDest(int i);
    void GerarDetImpostoDevol(int i);

    void GerarTotal();
    void GerarTotalICMSTot();
    void GerarTotalISSQNtot();
    void GerarTotalRetTrib();
    void GerarTransp();
    void GerarTranspTransporta();
    void GerarTranspRetTransp();
    void GerarTranspVeicTransp();
    void GerarTranspReboque();
    void GerarTranspVol();
    void GerarTranspVolLacres(int i);
    void GerarCobr();
    void GerarCobrFat();
    void GerarCobrDup();
    void GerarPag();
    void GerarInfAdic();
    void GerarInfAdicObsCont();
    void GerarInfAdicObsFisco();
    void GerarInfAdicProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarCanaForDia();
    void GerarCanaDeduc();

    // A reference, so the document must outlive the writer. The item tax methods also write to it:
    // the ICMS one may replace the CST and the IPI one may fill cEnq.
    TNFe& FNFe;
    std::unique_ptr<dfe::TGerador> FGerador;
    std::unique_ptr<TNFeWOpcoes> FOpcoes;
    // Behind tcTaxa and maxTaxa; it has to be settled before the first tax group, or percentages
    // in one document could differ in size.
    bool FUsar_tcDe4 = false;
    std::string FVersao;
};

}  // namespace nfe
