// The tax authority's rejection rules that a document can be checked against before it is
// sent: general rules, those of the NFC-e or of the NF-e, the items and the totals.
#include <cmath>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

namespace {

// Text made only of spaces counts as not filled in.
bool Vazio(const std::string& s) { return rtl::Trim(s).empty(); }

// The integer of the first two characters of a code's decimal text.
int DoisPrimeiros(int64_t codigo) { return rtl::StrToIntDef(std::to_string(codigo).substr(0, 2), 0); }

// Counts digits only, so punctuation does not matter: "123.456-7" gives 7. The rules use the count
// to tell a CPF from a CNPJ.
size_t Digitos(const std::string& s) { return rtl::Trim(ExtrairDigitos(s)).size(); }

}  // namespace

// Cuts the access key into its parts and compares each with the document field it was built from.
// The last digit, the check digit, is not compared here; ValidarRegrasdeNegocios tests it through
// ValidarChave.
bool NotaFiscal::ValidarConcatChave() const {
    const TNFe& n = *FNFe;
    const std::string chave = ExtrairDigitos(n.infNFe.ID);
    // With the length settled first, the fixed offsets below are all inside the text.
    if (chave.size() != 44) return false;
    int ano = 0, mes = 0, dia = 0;
    rtl::DecodeDate(n.Ide.dEmi, ano, mes, dia);
    // The issuer's document padded as the key is built, so that a CPF issuer matches too.
    const std::string emitente = rtl::PadRight(ExtrairDigitos(n.Emit.CNPJCPF), 14, '0');
    // The parts are state 2, year 2, month 2, issuer 14, model 2, series 3, number 9, emission
    // type 1 and random code 8, which end at position 43. An issue date in March 2015 must show
    // "1503" at position 2, and series 1 must show "001" at position 22.
    return chave.substr(0, 2) == ZerosAEsquerda(n.Ide.cUF, 2) && chave.substr(2, 2) == ZerosAEsquerda(ano % 100, 2) &&
           chave.substr(4, 2) == ZerosAEsquerda(mes, 2) && chave.substr(6, 14) == emitente &&
           chave.substr(20, 2) == ZerosAEsquerda(n.Ide.modelo, 2) &&
           chave.substr(22, 3) == ZerosAEsquerda(n.Ide.serie, 3) &&
           chave.substr(25, 9) == ZerosAEsquerda(n.Ide.nNF, 9) && chave.substr(34, 1) == TipoEmissaoToStr(n.Ide.tpEmis) &&
           chave.substr(35, 8) == ZerosAEsquerda(n.Ide.cNF, 8);
}

// Tests every rule that applies and gathers the messages instead of stopping at the first, so the
// user can correct all of them in one pass. Nothing is sent and the document is not changed; the
// only thing stored is the text in FErroRegrasdeNegocios. General rules come first, then those of
// the model, the authorised documents, the items and the totals.
bool NotaFiscal::ValidarRegrasdeNegocios() {
    const TNFe& n = *FNFe;
    const TIde& ide = n.Ide;
    auto& cfg = FOwner->Configuracoes();
    const TpcnTipoEmissao forma = cfg.Geral().FormaEmissao();
    // The clock is read once, so the date rules all judge against the same moment.
    const rtl::TDateTime agora = rtl::Now();
    std::string erros;
    // The condition states the failure, not the requirement: true adds the message. It is an
    // argument and so is always evaluated, which means that a condition must guard its own
    // pointers and absent values.
    auto regra = [&](bool falha, const char* mensagem) {
        if (falha) erros += std::string(mensagem) + "\r\n";
    };
    const bool avulsa = ide.procEmi == peAvulsaFisco || ide.procEmi == peAvulsaContribuinte;
    const TTransporta& transp = n.Transp.Transporta;

    regra(n.infNFe.Versao() < 3.10, "701-Rejeição: Versão inválida");
    regra(!ValidarConcatChave(),
          "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes");
    // The first two digits of a municipality code are its state, so 3550308 belongs to state 35
    // and must match the state set for the web services.
    regra(std::to_string(n.Emit.EnderEmit.cMun).substr(0, 2) != std::to_string(cfg.WebServices().UFCodigo()),
          "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    regra(ide.serie > 899 && ide.tpEmis != teSCAN,
          "503-Rejeição: Série utilizada fora da faixa permitida no SCAN (900-999)");
    regra(ide.dEmi > agora, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    // Date-times count in days, so the limit here and in the similar rules below is 30 days.
    regra(agora - ide.dEmi > 30, "228-Rejeição: Data de Emissão muito atrasada");
    // Complements the comparison of the key's parts, which leaves the check digit out.
    regra(!ValidarChave(n.infNFe.ID), "253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    regra(!ValidarMunicipio(ide.cMunFG), "270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    regra(DoisPrimeiros(ide.cMunFG) != UFParaCodigo(n.Emit.EnderEmit.UF),
          "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    // The next three rules hold the document's emission type against the one in the settings. A
    // contingency type needs a contingency setting, the SCAN setting accepts only SCAN documents,
    // and either SVC setting accepts both SVC types.
    regra((ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS) && forma == teNormal,
          "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    regra(ide.tpEmis != teSCAN && forma == teSCAN,
          "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN");
    regra((forma == teSVCAN || forma == teSVCRS) && ide.tpEmis != teSVCAN && ide.tpEmis != teSVCRS,
          "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    regra(cfg.WebServices().Ambiente() != ide.tpAmb,
          "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
          "ambiente do Web Service)");
    regra(!avulsa && ide.serie > 889, "266-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)");
    // Both ends of the range are valid for a single-issue document: 890 and 899 pass, 889 and 900
    // fail.
    regra(avulsa && (ide.serie < 890 || ide.serie > 899), "451-Rejeição: Processo de emissão informado inválido");
    regra(avulsa && ide.tpEmis != teNormal, "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    // A zero dhCont stands for no contingency date. A document of normal emission may carry
    // neither the date nor the justification.
    regra(ide.tpEmis == teNormal && (!ide.xJust.empty() || ide.dhCont != 0),
          "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    regra((ide.tpEmis == teContingencia || ide.tpEmis == teFSDA || ide.tpEmis == teOffLine) && ide.xJust.empty(),
          "557-A Justificativa de entrada em contingência deve ser informada");
    regra(ide.dhCont > agora, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // The test for a positive date is needed because an absent one is zero, which would count as
    // decades late.
    regra(ide.dhCont > 0 && agora - ide.dhCont > 30, "559-Rejeição: Data de entrada em contingência muito atrasada");
    regra(!CNPJValido(n.Emit.CNPJCPF), "207-Rejeição: CNPJ do emitente inválido");
    regra(!ValidarMunicipio(n.Emit.EnderEmit.cMun), "272-Rejeição: Código Município do Emitente: dígito inválido");
    regra(DoisPrimeiros(n.Emit.EnderEmit.cMun) != UFParaCodigo(n.Emit.EnderEmit.UF),
          "273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    regra(n.Emit.IE.empty(), "229-Rejeição: IE do emitente não informada");
    regra(!IEValida(n.Emit.IE, n.Emit.EnderEmit.UF), "209-Rejeição: IE do emitente inválida ");
    // The number of digits picks the test: from 14 on the document is checked as a CNPJ. The CPF
    // of a recipient is checked in the NF-e branch only.
    regra(Digitos(n.Dest.CNPJCPF) > 13 && !CNPJValido(n.Dest.CNPJCPF), "208-Rejeição: CNPJ do emitente inválido");
    // For a pickup place abroad the municipality must be exactly 9999999, a code that stands for
    // no real town.
    regra(n.Retirada.UF == "EX" && n.Retirada.cMun != 9999999,
          "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"");
    // The name of the town shows that the group is in use. Without this guard a document with no
    // pickup place, whose code is 0, would be checked for a municipality it never had.
    regra(n.Retirada.UF != "EX" && !n.Retirada.xMun.empty() && !ValidarMunicipio(n.Retirada.cMun),
          "276-Rejeição: Código Município do Local de Retirada: dígito inválido");
    // Compared only when both the state and the code are present, for the same reason.
    regra(!n.Retirada.UF.empty() && n.Retirada.cMun > 0 && DoisPrimeiros(n.Retirada.cMun) != UFParaCodigo(n.Retirada.UF),
          "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
    // The delivery place follows the same three rules as the pickup place.
    regra(n.Entrega.UF == "EX" && n.Entrega.cMun != 9999999,
          "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"");
    regra(n.Entrega.UF != "EX" && !n.Entrega.xMun.empty() && !ValidarMunicipio(n.Entrega.cMun),
          "278-Rejeição: Código Município do Local de Entrega: dígito inválido");
    regra(!n.Entrega.UF.empty() && n.Entrega.cMun > 0 && DoisPrimeiros(n.Entrega.cMun) != UFParaCodigo(n.Entrega.UF),
          "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");
    // A missing carrier document is accepted. A filled one is tested as a CNPJ from 14 digits on
    // and as a CPF up to 11.
    regra(!Vazio(transp.CNPJCPF) && Digitos(transp.CNPJCPF) > 13 && !CNPJValido(transp.CNPJCPF),
          "542-Rejeição: CNPJ do Transportador inválido");
    regra(!Vazio(transp.CNPJCPF) && Digitos(transp.CNPJCPF) < 12 && !CPFValido(transp.CNPJCPF),
          "543-Rejeição: CPF do Transportador inválido");
    // The state is required with the registration because the format and check digits of an IE
    // differ from state to state, and the next rule needs it.
    regra(!Vazio(transp.IE) && Vazio(transp.UF), "559-Rejeição: UF do Transportador não informada");
    regra(!Vazio(transp.IE) && !IEValida(transp.IE, transp.UF), "544-Rejeição: IE do Transportador inválida");

    if (ide.modelo == 65) {
        // Home delivery turns several rules around: freight and carrier data are refused without
        // it, while with it the delivery address and the carrier's document and name become
        // mandatory.
        const bool entrega = ide.indPres == pcEntregaDomicilio;
        const TretTransp& ret = n.Transp.retTransp;
        const TveicTransp& veic = n.Transp.veicTransp;
        const TFat& fat = n.Cobr.Fat;
        // Leaves five minutes between issue and sending: at 12:00 a document of 11:55 passes and
        // one of 11:54 fails. Offline contingency is not among the types listed, since such
        // documents are sent later by nature.
        regra(rtl::IncMinute(agora, -5) > ide.dEmi &&
                  (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS),
              "704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
        // Zero means that the date was not given, the only state accepted here.
        regra(ide.dSaiEnt != 0, "705-Rejeição: NFC-e com data de entrada/saída");
        regra(ide.tpNF == tnEntrada, "706-Rejeição: NFC-e para operação de entrada");
        regra(ide.idDest != doInterna, "707-NFC-e para operação interestadual ou com o exterior");
        regra(ide.tpImp != tiNFCe && ide.tpImp != tiMsgEletronica && ide.tpImp != tiNFCeA4,
              "709-Rejeição: NFC-e com formato de DANFE inválido");
        regra(ide.tpEmis == teOffLine && n.Emit.EnderEmit.UF == "SP", "712-Rejeição: NF-e com contingência off-line");
        regra(ide.tpEmis == teSCAN, "782-Rejeição: NFC-e não é autorizada pelo SCAN");
        regra(ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS, "783-Rejeição: NFC-e não é autorizada pela SVC");
        regra(ide.finNFe != fnNormal, "715-Rejeição: Rejeição: NFC-e com finalidade inválida");
        regra(ide.indFinal == cfNao, "716-Rejeição: NFC-e em operação não destinada a consumidor final");
        // Only a sale with the buyer present or a home delivery is accepted.
        regra(ide.indPres != pcPresencial && !entrega, "717-Rejeição: NFC-e em operação não presencial");
        regra(entrega && n.Emit.EnderEmit.UF == "XX",
              "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
        regra(ide.NFref.Count() > 0, "708-Rejeição: NFC-e não pode referenciar documento fiscal");
        regra(!Vazio(n.Emit.IEST), "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
        regra(entrega && Vazio(n.Entrega.xLgr),
              "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
        regra(n.Dest.indIEDest != inNaoContribuinte, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
        regra(!Vazio(n.Dest.IE), "729-Rejeição: NFC-e com informação da IE do destinatário");
        regra(!Vazio(n.Dest.ISUF), "730-Rejeição: NFC-e com Inscrição Suframa");
        regra(n.Transp.modFrete != mfSemFrete && !entrega, "753-Rejeição: NFC-e com Frete");
        // Any one filled field is enough to fail, even a lone state, because the carrier group as
        // a whole must be absent.
        regra(!entrega && (!Vazio(transp.CNPJCPF) || !Vazio(transp.xNome) || !Vazio(transp.IE) ||
                           !Vazio(transp.xEnder) || !Vazio(transp.xMun) || !Vazio(transp.UF)),
              "754-Rejeição: NFC-e com dados do Transportador");
        regra(entrega && (Vazio(transp.CNPJCPF) || Vazio(transp.xNome)),
              "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
        // The document object has no flag for an absent group, so its presence is inferred from
        // its contents: one positive amount or a filled code counts. The billing rule and the item
        // groups below work the same way.
        regra(ret.vServ > 0 || ret.vBCRet > 0 || ret.pICMSRet > 0 || ret.vICMSRet > 0 || !Vazio(ret.CFOP) ||
                  ret.cMunFG > 0,
              "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
        regra(!Vazio(veic.placa) || !Vazio(veic.UF) || !Vazio(veic.RNTC),
              "756-Rejeição: NFC-e com dados do veículo de Transporte");
        regra(n.Transp.Reboque.Count() > 0, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
        regra(!Vazio(n.Transp.vagao), "758-Rejeição: NFC-e com dados do Vagão de Transporte");
        regra(!Vazio(n.Transp.balsa), "759-Rejeição: NFC-e com dados da Balsa de Transporte");
        regra(!Vazio(fat.nFat) || fat.vOrig > 0 || fat.vDesc > 0 || fat.vLiq > 0 || n.Cobr.Dup.Count() > 0,
              "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
        regra(n.pag.Count() == 0, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
        // Joining the trimmed texts tests the three at once: the result is empty only if each of
        // them is blank.
        regra(!(rtl::Trim(n.compra.xNEmp) + rtl::Trim(n.compra.xPed) + rtl::Trim(n.compra.xCont)).empty(),
              "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
        regra(!Vazio(n.cana.safra) || !Vazio(n.cana.ref) || n.cana.fordia.Count() > 0 || n.cana.deduc.Count() > 0,
              "763-Rejeição: NFC-e com dados de aquisição de Cana");
    } else if (ide.modelo == 55) {
        // Both pointers look at the same single reference, seen as an ordinary note or as a rural
        // producer's note. They are null together when there are no references or several, so
        // testing refNF also covers refNFP.
        const TRefNF* refNF = ide.NFref.Count() == 1 ? &ide.NFref[0].RefNF : nullptr;
        const TRefNFP* refNFP = ide.NFref.Count() == 1 ? &ide.NFref[0].RefNFP : nullptr;
        const bool complementar = ide.finNFe == fnComplementar;
        const int ufEmit = UFParaCodigo(n.Emit.EnderEmit.UF);
        const std::string& ufDest = n.Dest.EnderDest.UF;
        // An absent date is zero and gives a large negative difference, so it passes here. The two
        // rules after it subtract the other way or compare directly, and therefore test for zero
        // first.
        regra(ide.dSaiEnt - agora > 30, "504-Rejeição: Data de Entrada/Saída posterior ao permitido");
        regra(ide.dSaiEnt != 0 && agora - ide.dSaiEnt > 30, "505-Rejeição: Data de Entrada/Saída anterior ao permitido");
        regra(ide.dSaiEnt != 0 && ide.dSaiEnt < ide.dEmi, "506-Rejeição: Data de Saída menor que a Data de Emissão");
        regra(ide.tpImp == tiNFCe || ide.tpImp == tiMsgEletronica, "710-Rejeição: NF-e com formato de DANFE inválido");
        regra(ide.tpEmis == teOffLine, "711-Rejeição: NF-e com contingência off-line");
        // Together with the next rule this demands exactly one reference on a complementary
        // document.
        regra(complementar && ide.NFref.Count() == 0, "254-Rejeição: NF-e complementar não possui NF referenciada");
        regra(complementar && ide.NFref.Count() > 1,
              "255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
        // The ordinary note's CNPJ decides if it is filled; otherwise the producer's document is
        // compared. When both are empty there is nothing to compare and the rule passes.
        regra(complementar && refNF &&
                  ((!refNF->CNPJ.empty() && refNF->CNPJ != n.Emit.CNPJCPF) ||
                   (refNF->CNPJ.empty() && !refNFP->CNPJCPF.empty() && refNFP->CNPJCPF != n.Emit.CNPJCPF)),
              "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
        // Here the note number shows which of the two forms is in use: the producer's state is
        // examined only when the ordinary note has no number.
        regra(complementar && refNF &&
                  ((refNF->nNF > 0 && refNF->cUF != ufEmit) ||
                   (!(refNF->nNF > 0) && refNFP->nNF > 0 && refNFP->cUF != ufEmit)),
              "678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
        regra(ide.finNFe == fnDevolucao && ide.NFref.Count() == 0,
              "321-Rejeição: NF-e devolução não possui NF referenciada");
        regra(ide.indPres == pcEntregaDomicilio, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
        // A recipient without a document is not an error in this rule; the interstate rule that
        // follows is the one that requires it.
        regra(Digitos(n.Dest.CNPJCPF) > 0 && Digitos(n.Dest.CNPJCPF) <= 11 && !CPFValido(n.Dest.CNPJCPF),
              "237-Rejeição: CPF do destinatário inválido");
        regra(ide.idDest == doInterestadual && Vazio(n.Dest.CNPJCPF),
              "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
        regra(ide.idDest == doInterna && !Vazio(n.Dest.idEstrangeiro) && ide.indFinal != cfConsumidorFinal,
              "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
        regra(Vazio(n.Dest.xNome), "724-Rejeição: NF-e sem o nome do destinatário");
        regra(Vazio(n.Dest.EnderDest.xLgr), "726-Rejeição: NF-e sem a informação de endereço do destinatário");
        regra(ufDest != "EX" && !ValidarMunicipio(n.Dest.EnderDest.cMun),
              "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
        // The next rules tie the declared destination to the recipient's state: abroad needs "EX",
        // interstate needs another Brazilian state, and internal needs the issuer's own.
        regra(ide.idDest == doExterior && ufDest != "EX", "727-Rejeição: Operação com Exterior e UF diferente de EX");
        regra(ide.idDest == doInterestadual && ufDest == "EX",
              "771-Rejeição: Operação Interestadual e UF de destino com EX");
        regra(ide.idDest == doInterestadual && ufDest == n.Emit.EnderEmit.UF,
              "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
        // A buyer who is present may live in another state, since the goods change hands where the
        // issuer is.
        regra(ide.idDest == doInterna && ufDest != n.Emit.EnderEmit.UF && ide.indPres != pcPresencial,
              "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
        regra(ide.idDest == doExterior && n.Dest.indIEDest != inNaoContribuinte,
              "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
        // The reverse of the NFC-e rule: the payment group is mandatory there and refused here.
        regra(n.pag.Count() > 0, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    }

    // Each entry takes exactly one of the two tests. An entry without digits counts as a CPF and
    // is tested as one.
    for (int i = 0; i < n.autXML.Count(); ++i) {
        const std::string& doc = n.autXML[i].CNPJCPF;
        regra(Digitos(doc) <= 11 && !CPFValido(doc), "325-Rejeição: CPF autorizado para download inválido");
        regra(Digitos(doc) > 11 && !CNPJValido(doc), "323-Rejeição: CNPJ autorizado para download inválido");
    }

    // Sums over the items, later compared with the totals the document declares.
    struct {
        Currency vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFrete, vSeg, vDesc, vOutro, vII, vIPI, vPIS,
            vCOFINS, vServ, vProd;
    } soma;
    // Set by any single item and applied to the whole document: the first leaves ICMS-ST out of
    // the expected total, the second switches the check of that total off.
    bool faturamentoDireto = false, importacao = false;
    const bool nfce = ide.modelo == 65;
    const char* const kCFOPsNFCe = "XXXX,5101,5102,5103,5104,5115,5401,5403,5405,5653,5656,5667,5933";
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TProd& p = n.Det[i].Prod;
        const TImposto& t = n.Det[i].Imposto;
        const TICMS& icms = t.ICMS;
        // Reduced to digits so that a code typed as "5.102" is looked up as "5102".
        const std::string cfop = ExtrairDigitos(p.CFOP);
        // "00" is the one short code accepted. The product sum below treats items with that code
        // separately.
        regra(rtl::Trim(p.NCM) != "00" && rtl::Trim(p.NCM).size() < 8,
              "777-Rejeição: Obrigatória a informação do NCM completo");
        if (nfce) {
            // The empty code is tested first because searching for an empty text succeeds at
            // position 0 and would let it pass.
            regra(cfop.empty() || std::string(kCFOPsNFCe).find(cfop) == std::string::npos,
                  "725-Rejeição: NFC-e com CFOP inválido");
            regra(p.IndTot == itNaoSomaTotalNFe, "774-Rejeição: NFC-e com indicador de item não participante do total");
            regra(!p.veicProd.chassi.empty(), "736-Rejeição: NFC-e com grupo de Veículos novos");
            regra(p.med.Count() > 0, "737-Rejeição: NFC-e com grupo de Medicamentos");
            regra(p.arma.Count() > 0, "738-Rejeição: NFC-e com grupo de Armamentos");
            regra(!p.nRECOPI.empty(), "348-Rejeição: NFC-e com grupo RECOPI");
            regra(icms.CST == cst50, "766-Rejeição: NFC-e com CST 50-Suspensão");
            regra(icms.CST == cst51, "740-Rejeição: NFC-e com CST 51-Diferimento");
            regra(icms.CST == cstPart10 || icms.CST == cstPart90, "741-Rejeição: NFC-e com Partilha de ICMS entre UF");
            regra(!t.IPI.cEnq.empty() || t.IPI.vBC != 0 || t.IPI.qUnid != 0 || t.IPI.vUnid != 0 || t.IPI.pIPI != 0 ||
                      t.IPI.vIPI != 0,
                  "742-Rejeição: NFC-e com grupo do IPI");
            // A CFOP that begins with 3 marks an import, so it fails even when all the import tax
            // amounts are zero.
            regra(t.II.vBc > 0 || t.II.vDespAdu > 0 || t.II.vII > 0 || t.II.vIOF > 0 ||
                      (!p.CFOP.empty() && p.CFOP[0] == '3'),
                  "743-Rejeição: NFC-e com grupo do II");
            regra(t.PISST.vBc > 0 || t.PISST.pPis > 0 || t.PISST.qBCProd > 0 || t.PISST.vAliqProd > 0 ||
                      t.PISST.vPIS > 0,
                  "746-Rejeição: NFC-e com grupo do PIS-ST");
            regra(t.COFINSST.vBC > 0 || t.COFINSST.pCOFINS > 0 || t.COFINSST.qBCProd > 0 ||
                      t.COFINSST.vAliqProd > 0 || t.COFINSST.vCOFINS > 0,
                  "749-Rejeição: NFC-e com grupo da COFINS-ST");
        }
        // Only these tax situations have their ICMS recalculated from the base and the rate.
        const bool tributado = icms.CST == cst00 || icms.CST == cst10 || icms.CST == cst20 || icms.CST == cst70;
        // Rounding to nine decimals removes binary noise. With base 100, rate 18 and a declared
        // 18.01 the difference is one cent, but the subtraction can leave slightly more than 0.01,
        // which would fail the test below.
        const double diferenca = std::fabs(std::round(
            (icms.vBC.ToDouble() * icms.pICMS.ToDouble() / 100 - icms.vICMS.ToDouble()) * 1e9) / 1e9);
        // One cent either way is tolerated: a base of 100.55 at 18% gives 18.099, so 18.10 passes
        // and 18.12 fails. Documents of other purposes, such as complementary ones, are exempt.
        regra(tributado && ide.finNFe == fnNormal && diferenca > 0.01,
              "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota");
        regra(icms.motDesICMS == mdiSuframa && n.Dest.ISUF.empty(),
              "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM");
        const TISSQN& iss = t.ISSQN;
        // Any ISSQN amount, municipality or service code shows that the item is taxed as a
        // service, which requires the issuer's municipal registration.
        regra(n.Emit.IM.empty() && (iss.vBC > 0 || iss.vAliq > 0 || iss.vISSQN > 0 || iss.cMunFG > 0 ||
                                    !iss.cListServ.empty()),
              "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal");
        // Zero means that no municipality was given.
        regra(iss.cMunFG > 0 && !ValidarMunicipio(iss.cMunFG),
              "287-Rejeição: Código Município do FG - ISSQN: dígito inválido");

        // Both flags are read before the continue below, so an item that does not count in the
        // total still sets them.
        if (p.veicProd.tpOP == toFaturamentoDireto) faturamentoDireto = true;
        if (!p.CFOP.empty() && p.CFOP[0] == '3') importacao = true;
        // An item outside the total is left out of every sum, its taxes, freight and discount
        // included, and not just out of the product value.
        if (p.IndTot != itSomaTotalNFe) continue;
        soma.vTotTrib += t.vTotTrib;
        soma.vBC += icms.vBC;
        soma.vICMS += icms.vICMS;
        soma.vICMSDeson += icms.vICMSDeson;
        soma.vBCST += icms.vBCST;
        soma.vICMSST += icms.vICMSST;
        soma.vFrete += p.vFrete;
        soma.vSeg += p.vSeg;
        soma.vDesc += p.vDesc;
        soma.vOutro += p.vOutro;
        soma.vII += t.II.vII;
        soma.vIPI += t.IPI.vIPI;
        soma.vPIS += t.PIS.vPIS;
        soma.vCOFINS += t.COFINS.vCOFINS;
        // The services total is taken from the ISSQN base, not from the item's product value.
        soma.vServ += iss.vBC;
        // Items with NCM "00" do not enter the product sum, as their value reaches the expected
        // total through the ISSQN base; adding both would count it twice. Adjustment documents are
        // the exception.
        if (rtl::Trim(p.NCM) != "00" || ide.finNFe == fnAjuste) soma.vProd += p.vProd;
    }
    // Products 100, ICMS-ST 10, freight 5, discount 3 and relieved ICMS 2 give 110; with direct
    // billing the ST drops out and it is 100. ICMS, PIS and COFINS are summed for their own checks
    // but not added here.
    const Currency esperado = soma.vProd + (faturamentoDireto ? Currency() : soma.vICMSST) + soma.vFrete + soma.vSeg +
                              soma.vOutro + soma.vII + soma.vIPI + soma.vServ - soma.vDesc - soma.vICMSDeson;
    const TICMSTot& tot = n.Total.ICMSTot;
    // The totals are compared without tolerance, so a difference of one cent fails. Rounding has
    // to be settled in the items before the totals are filled in.
    regra(soma.vBC != tot.vBC, "531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    regra(soma.vICMS != tot.vICMS, "532-Rejeição: Total do ICMS difere do somatório dos itens");
    regra(soma.vICMSDeson != tot.vICMSDeson, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    regra(soma.vBCST != tot.vBCST, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    // The declared field is called vST. The full item sum is compared even with direct billing,
    // which affects only the expected document total.
    regra(soma.vICMSST != tot.vST, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    regra(soma.vProd != tot.vProd, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    regra(soma.vFrete != tot.vFrete, "535-Rejeição: Total do Frete difere do somatório dos itens");
    regra(soma.vSeg != tot.vSeg, "536-Rejeição: Total do Seguro difere do somatório dos itens");
    regra(soma.vDesc != tot.vDesc, "537-Rejeição: Total do Desconto difere do somatório dos itens");
    regra(soma.vII != tot.vII, "601-Rejeição: Total do II difere do somatório dos itens");
    regra(soma.vIPI != tot.vIPI, "538-Rejeição: Total do IPI difere do somatório dos itens");
    regra(soma.vPIS != tot.vPIS, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    regra(soma.vCOFINS != tot.vCOFINS, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    regra(soma.vOutro != tot.vOutro, "604-Rejeição: Total do vOutro difere do somatório dos itens");
    // Two totals are accepted, with the relieved ICMS subtracted or not: 110 or 112 in the example
    // above. One import item is enough to skip the rule.
    regra(!importacao && esperado != tot.vNF && esperado + soma.vICMSDeson != tot.vNF,
          "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    regra(soma.vTotTrib != tot.vTotTrib,
          "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
    if (nfce) {
        // The payments must add up exactly to the declared total. Without payments the sum is
        // zero, so a document with a value fails here as well as in the rule that requires the
        // group.
        Currency pago;
        for (int i = 0; i < n.pag.Count(); ++i) pago += n.pag[i].vPag;
        regra(pago != tot.vNF, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
    }

    // Overwritten on each run, so a document that now passes does not keep old messages. On
    // failure the text opens with the document number and has one message per line.
    FErroRegrasdeNegocios =
        erros.empty() ? std::string() : "Erro(s) nas Regras de negócios da nota: " + rtl::IntToStr(ide.nNF) + "\r\n" + erros;
    return erros.empty();
}

}  // namespace nfe
