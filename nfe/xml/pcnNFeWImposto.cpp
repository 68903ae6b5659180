// The taxes of an item: ICMS by CST or CSOSN, IPI, II, PIS, COFINS, their ST
// forms, ISSQN, the destination-state ICMS and the returned-goods group.
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using namespace dfe;

namespace {

// Element-name suffix of the ICMS group of a CST.
std::string CSTIcmsToGrupoICMS(TpcnCSTIcms cst, double versao) {
    // Codes can share a group: 40, 41 and 50 all end up in ICMS40. A code without a case gets an
    // empty suffix, hence a bare ICMS name, so a new code needs an entry here and another in the
    // switch of GerarDetImpostoICMS.
    switch (cst) {
        case cst00: return "00";
        case cst10: return "10";
        case cst20: return "20";
        case cst30: return "30";
        case cst40:
        case cst41:
        case cst50: return "40";
        case cst51: return "51";
        case cst60: return "60";
        case cst70: return "70";
        case cst80: return "80";
        case cst81: return "81";
        case cst90: return "90";
        // The two shared-ICMS codes use one element name; the CST field inside the group and the
        // fields that follow depend on which of them it is.
        case cstPart10:
        case cstPart90: return "Part";
        case cstRep41: return "ST";
        case cstRep60: return versao >= 4.00 ? "ST" : "60";
        default: return "";
    }
}

bool DifereDeZero(const TICMS& icms) {
    // Looks at the retained and the destination ST amounts. Compared with != so that a negative
    // amount counts as filled too.
    return icms.vBCSTRet != 0 || icms.vICMSSTRet != 0 || icms.vBCSTDest != 0 || icms.vICMSSTDest != 0;
}

// Reduces the many CST codes to the four subgroups that PIS and COFINS have in common: Aliq, Qtde,
// NT and Outr.
enum TClassePISCOFINS { pcAliquota, pcQuantidade, pcNaoTributado, pcOutros };

TClassePISCOFINS ClassePIS(TpcnCstPis cst) {
    switch (cst) {
        case pis01:
        case pis02: return pcAliquota;
        case pis03: return pcQuantidade;
        case pis04: case pis05: case pis06: case pis07: case pis08: case pis09: return pcNaoTributado;
        // Whatever is not listed above falls into Outr, so a new code that belongs to another
        // subgroup has to be listed explicitly.
        default: return pcOutros;
    }
}

// Same split as ClassePIS. It is a separate function because the two taxes have different enum
// types.
TClassePISCOFINS ClasseCOFINS(TpcnCstCofins cst) {
    switch (cst) {
        case cof01:
        case cof02: return pcAliquota;
        case cof03: return pcQuantidade;
        case cof04: case cof05: case cof06: case cof07: case cof08: case cof09: return pcNaoTributado;
        default: return pcOutros;
    }
}

// Chooses between IPITrib and IPINT, and also decides which items the option
// GerarTagIPIparaNaoTributado may leave out.
bool IPITributado(TpcnCstIpi cst) { return cst == ipi00 || cst == ipi49 || cst == ipi50 || cst == ipi99; }

const char* const kDescCredSN =
    "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)";

}  // namespace

// Writes the imposto group of one item. Goods get ICMS, IPI and II while services get ISSQN, and
// the contributions follow in both cases.
void TNFeW::GerarDetImposto(int i) {
    TGerador& g = *FGerador;
    const TImposto& imp = FNFe.Det[i].Imposto;
    g.wGrupo("imposto", "M01");
    g.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos");
    // Two signs mark a service: a filled cSitTrib in any layout or, above 3.00, a filled
    // cListServ. With "14.05" and an empty cSitTrib, a 3.10 item is a service and a 2.00 item is
    // goods. The second sign is needed because the cSitTrib tag is no longer written in the newer
    // layouts.
    const bool servico = imp.ISSQN.cSitTrib != ISSQNcSitTribVazio || (VersaoDF() > 3.00 && !imp.ISSQN.cListServ.empty());
    if (servico) {
        // From 3.00 a service may carry IPI next to ISSQN; in older layouts the two exclude each
        // other.
        if (VersaoDF() >= 3.00) GerarDetImpostoIPI(i);
        GerarDetImpostoISSQN(i);
    } else {
        GerarDetImpostoICMS(i);
        GerarDetImpostoIPI(i);
        GerarDetImpostoII(i);
    }
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    // Presence hangs on the sharing percentage alone; the other amounts of the group do not open
    // it by themselves.
    if (imp.ICMSUFDest.pICMSInterPart > 0) GerarDetImpostoICMSUFDest(i);
    g.wGrupo("/imposto");
}

// Picks the ICMS group from the tax regime of the issuer and from the CST or CSOSN, then writes
// its fields with the small helpers below, called in the tag order of each group.
void TNFeW::GerarDetImpostoICMS(int i) {
    TGerador& g = *FGerador;
    // Deliberately not const: the CST may be replaced further down, and the new value stays in the
    // document after writing.
    TICMS& icms = FNFe.Det[i].Imposto.ICMS;
    const double v = VersaoDF();
    const TpcnTipoCampo taxa = tcTaxa();
    const int maxT = maxTaxa();

    auto valor = [&](const char* id, const char* tag, Currency x, int occ, const char* descricao) {
        g.wCampo(tcDe2, id, tag, 1, 15, occ, x, descricao);
    };
    // Percentage whose decimals and size follow the layout, through the values taken from tcTaxa
    // and maxTaxa.
    auto aliquota = [&](const char* id, const char* tag, Currency x, int occ, const char* descricao) {
        g.wCampo(taxa, id, tag, 1, maxT, occ, x, descricao);
    };
    // Percentage fixed at two decimals and size 5 whatever the layout; do not merge it with the
    // helper above.
    auto aliquota2 = [&](const char* id, const char* tag, Currency x, int occ, const char* descricao) {
        g.wCampo(tcDe2, id, tag, 1, 5, occ, x, descricao);
    };
    // These helpers take the occurrence as a parameter because one tag can be required in one
    // group and optional in another: modBC is required for CST 00 and optional for CST 51.
    auto modBC = [&](int occ) {
        g.wCampo(tcStr, "N13", "modBC", 1, 1, occ, DeterminacaoBaseIcmsToStr(icms.modBC),
                 "Modalidade de determinação da BC do ICMS");
    };
    auto pRedBC = [&](int occ) { aliquota("N14", "pRedBC", icms.pRedBC, occ, "Percentual da Redução de BC"); };
    auto vBC = [&](int occ) { valor("N15", "vBC", icms.vBC, occ, "Valor da BC do ICMS"); };
    auto pICMS = [&](int occ) { aliquota("N16", "pICMS", icms.pICMS, occ, "Alíquota do imposto"); };
    auto vICMS = [&](int occ) { valor("N17", "vICMS", icms.vICMS, occ, "Valor do ICMS"); };
    // Writes nothing before 4.00, so callers need no version test. CST 00 passes false because its
    // group holds the rate and the value without a base.
    auto fcp = [&](bool comBase) {
        if (v < 4.00) return;
        if (comBase) valor("N17a", "vBCFCP", icms.vBCFCP, 0, "Valor da Base de Cálculo do FCP");
        aliquota("N17b", "pFCP", icms.pFCP, 0, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        valor("N17c", "vFCP", icms.vFCP, 0, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    };
    // Same version rule as the helper above, for the part withheld by ST. Its three fields are
    // optional, so it can follow an ST block that was left out.
    auto fcpST = [&]() {
        if (v < 4.00) return;
        valor("N23a", "vBCFCPST", icms.vBCFCPST, 0, "Valor da Base de Cálculo do FCP por Substituição Tributária");
        aliquota("N23b", "pFCPST", icms.pFCPST, 0, "Percentual do FCP retido por Substituição Tributária");
        valor("N23d", "vFCPST", icms.vFCPST, 0, "Valor do FCP retido por Substituição Tributária");
    };
    // The base method, base, rate and value of the ST are required, the margin and the reduction
    // optional. With mvaFixo the margin keeps two decimals even in layouts that use four for the
    // other percentages.
    auto blocoST = [&](bool mvaFixo) {
        g.wCampo(tcStr, "N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTToStr(icms.modBCST),
                 "Modalidade de determinação da BC do ICMS ST");
        if (mvaFixo)
            aliquota2("N19", "pMVAST", icms.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
        else
            aliquota("N19", "pMVAST", icms.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
        aliquota("N20", "pRedBCST", icms.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
        valor("N21", "vBCST", icms.vBCST, 1, "Valor da BC do ICMS ST");
        aliquota("N22", "pICMSST", icms.pICMSST, 1, "Alíquota do imposto do ICMS ST");
        valor("N23", "vICMSST", icms.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
    };
    auto deson = [&](const char* idValor, const char* idMotivo, int maxMotivo) {
        // Relief and motive go together: without a positive amount neither tag is written. The ids
        // are parameters because CST 40 numbers these fields differently from the other groups.
        if (!(icms.vICMSDeson > 0)) return;
        valor(idValor, "vICMSDeson", icms.vICMSDeson, 1, "Valor do ICMS Desoneração");
        g.wCampo(tcStr, idMotivo, "motDesICMS", 1, maxMotivo, 1, MotivoDesoneracaoICMSToStr(icms.motDesICMS),
                 "Motivo da desoneração do ICMS");
    };
    // Two-field form of the retained ST, used by the groups without the final consumer rate. The
    // base description is a parameter because the callers word it differently.
    auto retido = [&](const char* descricaoBase) {
        valor("N26", "vBCSTRet", icms.vBCSTRet, 1, descricaoBase);
        valor("N27", "vICMSSTRet", icms.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
    };
    // 4.00 groups of ICMS 60 and CSOSN 500: the retained ST with the rate borne by the final
    // consumer in its schema place, then the retained FCP with its own base.
    auto retido400 = [&]() {
        // Any one of the three brings in all three, with zeros where nothing is set: a vICMSSTRet
        // of 18.00 alone also writes vBCSTRet and pST as 0.
        if (icms.vBCSTRet > 0 || icms.vICMSSTRet > 0 || icms.pST > 0) {
            valor("N26", "vBCSTRet", icms.vBCSTRet, 1, "Valor da BC do ICMS ST Retido");
            aliquota("N26a", "pST", icms.pST, 1, "Alíquota suportada pelo Consumidor Final");
            valor("N27", "vICMSSTRet", icms.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
        }
        // Tested apart from the ST above, so either block can appear without the other.
        if (icms.vBCFCPSTRet > 0 || icms.pFCPSTRet > 0 || icms.vFCPSTRet > 0) {
            valor("N27a", "vBCFCPSTRet", icms.vBCFCPSTRet, 1,
                  "Valor da Base de Cálculo do FCP retido anteriormente por ST");
            aliquota("N27b", "pFCPSTRet", icms.pFCPSTRet, 1,
                     "Percentual do FCP retido anteriormente por Substituição Tributária");
            valor("N27d", "vFCPSTRet", icms.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        }
    };
    // Simples Nacional credit. Both fields are required, so a caller that wants them to depend on
    // a value must test first, as CSOSN 900 does.
    auto credito = [&]() {
        aliquota("N29", "pCredSN", icms.pCredSN, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
        valor("N30", "vCredICMSSN", icms.vCredICMSSN, 1, kDescCredSN);
    };
    // Body shared by CST 90 and its shared-ICMS form. Own ICMS and ST are independent blocks, each
    // written only when its base or its value is positive.
    auto bloco90 = [&](bool mvaFixo, bool comDeson) {
        if (icms.vBC > 0 || icms.vICMS > 0) {
            modBC(1);
            vBC(1);
            pRedBC(0);
            pICMS(1);
            vICMS(1);
        }
        fcp(true);
        if (icms.vBCST > 0 || icms.vICMSST > 0) blocoST(mvaFixo);
        fcpST();
        // The shared-ICMS form passes false and never gets the relief fields; for plain CST 90
        // they begin with layout 3.10.
        if (comDeson && v >= 3.10) deson("N27a", "N28", 2);
    };
    // Closes the two shared-ICMS groups with the own-operation share and the state the ST is owed
    // to; both are required.
    auto partilha = [&]() {
        aliquota("N25", "pBCOp", icms.pBCOp, 1, "Percentual da BC operação própria");
        g.wCampo(tcStr, "N24", "UFST", 2, 2, 1, icms.UFST, "UF para qual é devido o ICMS ST");
    };
    auto origem = [&]() {
        g.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigemMercadoriaToStr(icms.orig), "Origem da mercadoria");
    };

    g.wGrupo("ICMS", "N01");
    // The regime of the issuer decides which code counts: outside Simples Nacional the CSOSN of
    // the item is ignored, and within it the CST is.
    if (FNFe.Emit.CRT != crtSimplesNacional) {
        // The replacements must come before the group is opened, since its name, its id, the CST
        // tag and the switch all read the final code. Here CST 41 with any retained or destination
        // ST amount becomes the ST transfer form. Running again changes nothing, as the new code
        // no longer equals cst41.
        if (icms.CST == cst41 && DifereDeZero(icms)) icms.CST = cstRep41;
        if (v > 4.00 && icms.CST == cst60 && DifereDeZero(icms)) icms.CST = cstRep60;
        // A state in UFST or a share in pBCOp turns CST 10 into the shared form: with UFST "SP"
        // and pBCOp 100 the group becomes ICMSPart instead of ICMS10. CST 90 follows the same
        // rule.
        if (icms.CST == cst10 && (!icms.UFST.empty() || icms.pBCOp != 0)) icms.CST = cstPart10;
        if (icms.CST == cst90 && (!icms.UFST.empty() || icms.pBCOp != 0)) icms.CST = cstPart90;

        // Kept in a variable because the closing tag needs the very same name.
        const std::string grupo = "ICMS" + CSTIcmsToGrupoICMS(icms.CST, v);
        g.wGrupo(grupo, "N" + CSTIcmsToIdGrupo(icms.CST));
        origem();
        g.wCampo(tcStr, "N12", "CST", 2, 2, 1, CSTIcmsDFeToStr(icms.CST), "Código da situação tributária");
        // The order of the calls within a case is the tag order of that group, so the similar
        // cases are not interchangeable: CST 20 has pRedBC before vBC, and CST 90 has it after.
        switch (icms.CST) {
            case cst00:
                modBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                fcp(false);
                break;
            case cst10:
                modBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                blocoST(false);
                fcpST();
                break;
            case cstPart10:
                modBC(1);
                vBC(1);
                aliquota2("N14", "pRedBC", icms.pRedBC, 0, "Percentual da Redução de BC");
                pICMS(1);
                vICMS(1);
                blocoST(false);
                fcpST();
                partilha();
                break;
            case cst20:
                modBC(1);
                pRedBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                fcp(true);
                if (v >= 3.10) deson("N27a", "N28", 2);
                break;
            case cst30:
                blocoST(false);
                fcpST();
                if (v >= 3.10) deson("N27a", "N28", 2);
                break;
            case cst40:
            case cst41:
            case cst50:
                // Two meanings by layout. From 3.10 with a positive relief, vICMSDeson and its
                // motive are written. Otherwise the relieved amount goes into vICMS, with the
                // motive only when that amount is above zero.
                if (v >= 3.10 && icms.vICMSDeson > 0) {
                    deson("N13a", "N13b", 2);
                } else {
                    vICMS(0);
                    if (icms.vICMS > 0)
                        g.wCampo(tcStr, "N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSToStr(icms.motDesICMS),
                                 "Motivo da desoneração do ICMS");
                }
                break;
            case cst51:
                // Deferral may be total or partial, so nearly everything is optional here.
                modBC(0);
                pRedBC(0);
                vBC(0);
                pICMS(0);
                valor("N16a", "vICMSOp", icms.vICMSOp, 0, "Valor do ICMS");
                aliquota("N16b", "pDif", icms.pDif, 0, "Alíquota do imposto");
                valor("N16c", "vICMSDif", icms.vICMSDif, 0, "Valor do ICMS");
                // Required as soon as there is a rate or a deferral percentage. With pICMS 18 and
                // pDif 100 the tax due is zero, and vICMS is still passed as required; with both
                // at zero it becomes optional.
                vICMS(icms.pICMS == 0 && icms.pDif == 0 ? 0 : 1);
                fcp(true);
                break;
            case cst60:
                // Three layouts for tax already withheld: from 4.00 the form with the consumer
                // rate and the FCP, from 2.00 the two retained amounts if either is positive, and
                // before that the plain ST base and value, always required.
                if (v >= 4.00) {
                    retido400();
                } else if (v >= 2.00) {
                    if (icms.vBCSTRet > 0 || icms.vICMSSTRet > 0) retido("Valor da BC do ICMS ST Retido");
                } else {
                    valor("N21", "vBCST", icms.vBCST, 1, "Valor da BC do ICMS ST");
                    valor("N23", "vICMSST", icms.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
                }
                break;
            case cst70:
                modBC(1);
                pRedBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                blocoST(false);
                fcpST();
                if (v >= 3.00) deson("N27a", "N28", 2);
                break;
            case cst90: bloco90(true, true); break;
            case cstPart90:
                // Same body as CST 90 without relief, followed by the sharing fields that set this
                // group apart.
                bloco90(true, false);
                partilha();
                break;
            case cstRep41:
            case cstRep60:
                // The transfer form always carries four amounts, retained and destination, even at
                // zero: the amounts that caused the replacement may be in just one of the pairs.
                retido("BC do ICMS ST retido");
                valor("N31", "vBCSTDest", icms.vBCSTDest, 1, "BC do ICMS ST da UF de destino");
                valor("N32", "vICMSSTDest", icms.vICMSSTDest, 1, "BC do ICMS ST da UF de destino");
                break;
            default: break;
        }
        g.wGrupo("/" + grupo);
    } else {
        std::string sufixo, id;
        // Suffix and id come from separate conversions of the same CSOSN; a new code has to be
        // known to both and may need a case in the switch below.
        sufixo = CSOSNToGrupoICMSSN(icms.CSOSN);
        id = CSOSNToIdGrupo(icms.CSOSN);
        const std::string grupo = "ICMSSN" + sufixo;
        g.wGrupo(grupo, "N" + id);
        origem();
        g.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(icms.CSOSN),
                 "Código de Situação da Operação – Simples Nacional");
        // A code without a case of its own writes just the origin and the CSOSN.
        switch (icms.CSOSN) {
            case csosn101: credito(); break;
            // Differs from 202 and 203 only by the credit at the end.
            case csosn201:
                blocoST(false);
                fcpST();
                credito();
                break;
            case csosn202:
            case csosn203:
                blocoST(false);
                fcpST();
                break;
            case csosn500:
                // Shares the 4.00 form with CST 60; older layouts write the two retained amounts
                // when either is positive.
                if (v >= 4.00)
                    retido400();
                else if (icms.vBCSTRet > 0 || icms.vICMSSTRet > 0)
                    retido("Valor da BC do ICMS ST Retido");
                break;
            case csosn900:
                // Close to bloco90 but not equal: there is no FCP on the own operation, the ST
                // margin follows the layout precision, and a credit may come at the end.
                if (icms.vBC > 0 || icms.vICMS > 0) {
                    modBC(1);
                    vBC(1);
                    pRedBC(0);
                    pICMS(1);
                    vICMS(1);
                }
                if (icms.vBCST > 0 || icms.vICMSST > 0) blocoST(false);
                fcpST();
                if (icms.pCredSN > 0) credito();
                break;
            default: break;
        }
        g.wGrupo("/" + grupo);
    }
    g.wGrupo("/ICMS");
}

// Writes the IPI group of a model 55 item and nothing for other models. Inside, IPINT holds just
// the CST, while IPITrib adds either base and rate or quantity and unit value.
void TNFeW::GerarDetImpostoIPI(int i) {
    if (!Modelo55()) return;
    TIPI& ipi = FNFe.Det[i].Imposto.IPI;
    if (!FOpcoes->GerarTagIPIparaNaoTributado && !IPITributado(ipi.CST)) return;
    // A record with CST 00, no cEnq and no figures counts as not filled in. Without this test such
    // an item would get an IPITrib group full of zeros.
    if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC == 0 && ipi.qUnid == 0 && ipi.vUnid == 0 && ipi.pIPI == 0 &&
        ipi.vIPI == 0)
        return;
    TGerador& g = *FGerador;
    g.wGrupo("IPI", "O01");
    g.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
    g.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
             "CNPJ do produtor da mercadoria, quando diferente do emitente");
    g.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    g.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    // The tag is required with three characters, so a blank gets a default. It must come after the
    // test for an unfilled record, which depends on cEnq being empty, and it is stored in the
    // document as well.
    if (ipi.cEnq.empty()) ipi.cEnq = "999";
    g.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
    if (!IPITributado(ipi.CST)) {
        g.wGrupo("IPINT", "O08");
        g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiDFeToStr(ipi.CST), "Código da situação tributária");
        g.wGrupo("/IPINT");
    } else {
        // The quantity side wins when both are filled: with qUnid 10 and vUnid 0.50 the sum is
        // 10.50, so a vBC of 100.00 in the same item raises the alert and is left out.
        const bool porUnidade = ipi.vUnid + ipi.qUnid > 0;
        if (ipi.pIPI + ipi.vBC > 0 && porUnidade)
            g.wAlerta("O07", "IPITrib",
                      "IPI Tributável",
                      "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        g.wGrupo("IPITrib", "O07");
        g.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiDFeToStr(ipi.CST), "Código da situação tributária");
        // With all four values at zero this branch is taken, so the group still has a base and a
        // rate.
        if (!porUnidade) {
            g.wCampo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
            g.wCampo(tcTaxa(), "O13", "pIPI", 1, maxTaxa(), 1, ipi.pIPI, "Alíquota do IPI");
        } else {
            g.wCampo(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                     "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por "
                     "unidade)");
            g.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        }
        g.wCampo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
        g.wGrupo("/IPITrib");
    }
    g.wGrupo("/IPI");
}

void TNFeW::GerarDetImpostoII(int i) {
    const TII& ii = FNFe.Det[i].Imposto.II;
    const bool algum = ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0;
    // A CFOP starting with 3 writes the group even with all amounts at zero: "3102" gives four
    // zero fields, while "5102" without amounts gives nothing. Separators are removed first, so
    // that the first digit is what is tested.
    if (!algum && ExtrairDigitos(FNFe.Det[i].Prod.CFOP).rfind('3', 0) != 0) return;
    TGerador& g = *FGerador;
    g.wGrupo("II", "P01");
    g.wCampo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
    g.wCampo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    g.wCampo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    g.wCampo(tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    g.wGrupo("/II");
}

namespace {

// The fields of a PIS or COFINS group under their own names and ids.
struct TGrupoContribuicao {
    const char* grupo;         // "PIS" or "COFINS"
    // GerarContribuicao picks these by position. They need not be in rising order: PIS passes Q09
    // last because its value has a lower number than the quantity fields.
    const char* ids[6];        // CST, vBC, rate, quantity, unit value, value
    const char* tagAliquota;   // "pPIS" or "pCOFINS"
    const char* tagValor;      // "vPIS" or "vCOFINS"
    const char* descAliquota;
    const char* descValor;
    const char* alertaOutr;
    const char* descAlertaOutr;
    // Comes from ClassePIS or ClasseCOFINS and is the only thing that selects the subgroup; the
    // text in cst is just written.
    TClassePISCOFINS classe;
    std::string cst;
    // Filled by position from a braced list. All five have the same type, so a swap in the list
    // compiles without complaint and puts an amount under the wrong tag.
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// Writes the outer group and, inside it, one subgroup chosen by class. PIS and COFINS differ in
// the names and ids they pass, so a change here affects both.
void GerarContribuicao(TGerador& g, const TGrupoContribuicao& c, TpcnTipoCampo taxa, int maxTaxa) {
    const std::string grupo = c.grupo;
    auto campoCST = [&]() { g.wCampo(tcStr, c.ids[0], "CST", 2, 2, 1, c.cst, "Código da situação tributária"); };
    auto porAliquota = [&]() {
        g.wCampo(tcDe2, c.ids[1], "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS");
        g.wCampo(taxa, c.ids[2], c.tagAliquota, 1, maxTaxa, 1, c.aliquota, c.descAliquota);
    };
    auto porQuantidade = [&]() {
        g.wCampo(tcDe4, c.ids[3], "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, c.ids[4], "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
    };
    auto valor = [&]() { g.wCampo(tcDe2, c.ids[5], c.tagValor, 1, 15, 1, c.valor, c.descValor); };
    // The flags state which blocks follow the CST; the order of CST, base or quantity, and value
    // is fixed here for all subgroups.
    auto subgrupo = [&](const char* sufixo, const char* id, bool aliquota, bool quantidade, bool comValor) {
        g.wGrupo(grupo + sufixo, id);
        campoCST();
        if (aliquota) porAliquota();
        if (quantidade) porQuantidade();
        if (comValor) valor();
        g.wGrupo("/" + grupo + sufixo);
    };
    const char letra = grupo == "PIS" ? 'Q' : 'S';
    // Builds the ids of the groups from the letter of the tax: id(5) is "Q05" for PIS and "S05"
    // for COFINS. The ids of the fields come from the table instead.
    auto id = [&](int n) { return std::string(1, letra) + "0" + std::to_string(n); };
    g.wGrupo(grupo, id(1));
    switch (c.classe) {
        // The string made by id(2) lives until the end of this whole call, so passing its c_str()
        // is valid as long as subgrupo does not keep the pointer.
        case pcAliquota: subgrupo("Aliq", id(2).c_str(), true, false, true); break;
        case pcQuantidade: subgrupo("Qtde", id(3).c_str(), false, true, true); break;
        case pcNaoTributado: subgrupo("NT", id(4).c_str(), false, false, false); break;
        case pcOutros: {
            // Quantity takes precedence: a vBC of 100.00 together with a qBCProd of 5 raises the
            // alert, and only the quantity fields are written. With everything at zero the rate
            // form is used, so the subgroup is never left without figures.
            const bool quantidade = c.vAliqProd + c.qBCProd > 0;
            if (c.aliquota + c.vBC > 0 && quantidade) g.wAlerta(id(5), grupo + "Outr", c.descAlertaOutr, c.alertaOutr);
            subgrupo("Outr", id(5).c_str(), !quantidade, quantidade, true);
            break;
        }
    }
    g.wGrupo("/" + grupo);
}

// The ST form: one group by rate and one by quantity, each when its values are set.
struct TGrupoContribuicaoST {
    const char* grupo;
    // Unlike the table of the plain form, position 0 is the group itself, as the ST form has no
    // CST field.
    const char* ids[6];  // group, vBC, rate, quantity, unit value, value
    const char* tagAliquota;
    const char* tagValor;
    const char* descAliquota;
    const char* descValor;
    const char* alerta;
    const char* descAlerta;
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

void GerarContribuicaoST(TGerador& g, const TGrupoContribuicaoST& c, TpcnTipoCampo taxa, int maxTaxa) {
    // Unlike the plain contributions, the ST form leaves nothing in the XML when all its figures
    // are zero.
    if (!(c.vBC > 0 || c.aliquota > 0 || c.qBCProd > 0 || c.vAliqProd > 0 || c.valor > 0)) return;
    const std::string grupo = c.grupo;
    const bool aliquota = c.aliquota + c.vBC > 0;
    const bool quantidade = c.vAliqProd + c.qBCProd > 0;
    // With both kinds filled nothing is dropped: the alert is recorded and two groups of the same
    // name follow, one by rate and one by quantity.
    if (aliquota && quantidade) g.wAlerta(c.ids[0], grupo, c.descAlerta, c.alerta);
    if (aliquota) {
        g.wGrupo(grupo, c.ids[0]);
        g.wCampo(tcDe2, c.ids[1], "vBC", 1, 15, 1, c.vBC, "Valor da BC do ICMS");
        g.wCampo(taxa, c.ids[2], c.tagAliquota, 1, maxTaxa, 1, c.aliquota, c.descAliquota);
        g.wCampo(tcDe2, c.ids[5], c.tagValor, 1, 15, 1, c.valor, c.descValor);
        g.wGrupo("/" + grupo);
    }
    // Not an else, since the two forms are tested independently; the same value is repeated in
    // this group.
    if (quantidade) {
        g.wGrupo(grupo, c.ids[0]);
        g.wCampo(tcDe4, c.ids[3], "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
        g.wCampo(tcDe4, c.ids[4], "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
        g.wCampo(tcDe2, c.ids[5], c.tagValor, 1, 15, 1, c.valor, c.descValor);
        g.wGrupo("/" + grupo);
    }
}

const char* const kAlertaPIS =
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
const char* const kAlertaCOFINS =
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";

}  // namespace

void TNFeW::GerarDetImpostoPIS(int i) {
    const TPIS& pis = FNFe.Det[i].Imposto.PIS;
    const TClassePISCOFINS classe = ClassePIS(pis.CST);
    // Outside model 55 a PIS without figures is left out, unless its class is the untaxed one or
    // its CST is 49. Model 55 always gets the group, with zeros if need be.
    if (!Modelo55() && pis.vBC == 0 && pis.pPIS == 0 && pis.vPIS == 0 && pis.qBCProd == 0 && pis.vAliqProd == 0 &&
        classe != pcNaoTributado && pis.CST != pis49)
        return;
    GerarContribuicao(*FGerador,
                      {"PIS", {"Q06", "Q07", "Q08", "Q10", "Q11", "Q09"}, "pPIS", "vPIS",
                       "Alíquota do PIS (em percentual)", "Valor do PIS", kAlertaPIS, "Grupo PIS outras operações",
                       classe, CstPisDFeToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd},
                      tcTaxa(), maxTaxa());
}

void TNFeW::GerarDetImpostoCOFINS(int i) {
    const TCOFINS& cof = FNFe.Det[i].Imposto.COFINS;
    const TClassePISCOFINS classe = ClasseCOFINS(cof.CST);
    // Same exception as for PIS, with CST 49 of COFINS; the two conditions should be changed
    // together, or one contribution could appear without the other.
    if (!Modelo55() && cof.vBC == 0 && cof.pCOFINS == 0 && cof.vCOFINS == 0 && cof.qBCProd == 0 &&
        cof.vAliqProd == 0 && classe != pcNaoTributado && cof.CST != cof49)
        return;
    GerarContribuicao(*FGerador,
                      {"COFINS", {"S06", "S07", "S08", "S09", "S10", "S11"}, "pCOFINS", "vCOFINS",
                       "Alíquota da COFINS (em percentual)", "Valor do COFINS", kAlertaCOFINS,
                       "Grupo PIS outras operações", classe, CstCofinsDFeToStr(cof.CST), cof.vBC, cof.pCOFINS,
                       cof.vCOFINS, cof.qBCProd, cof.vAliqProd},
                      tcTaxa(), maxTaxa());
}

// Passes no CST or class, because for the ST form the figures alone decide what is written.
void TNFeW::GerarDetImpostoPISST(int i) {
    const TPISST& p = FNFe.Det[i].Imposto.PISST;
    GerarContribuicaoST(*FGerador,
                        {"PISST", {"R01", "R02", "R03", "R04", "R05", "R06"}, "pPIS", "vPIS",
                         "Alíquota do PIS (em percentual)", "Valor do PIS", kAlertaPIS, "Grupo PIS outras operações",
                         p.vBc, p.pPis, p.vPIS, p.qBCProd, p.vAliqProd},
                        tcTaxa(), maxTaxa());
}

void TNFeW::GerarDetImpostoCOFINSST(int i) {
    const TCOFINSST& c = FNFe.Det[i].Imposto.COFINSST;
    GerarContribuicaoST(*FGerador,
                        {"COFINSST", {"T01", "T02", "T03", "T04", "T05", "T06"}, "pCOFINS", "vCOFINS",
                         "Alíquota da COFINS (em percentual)", "Valor do COFINS", kAlertaCOFINS,
                         "Grupo de COFINS Substituição Tributária", c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd,
                         c.vAliqProd},
                        tcTaxa(), maxTaxa());
}

// Writes the service tax group, whose service code and extra fields change with the layout.
void TNFeW::GerarDetImpostoISSQN(int i) {
    const TISSQN& s = FNFe.Det[i].Imposto.ISSQN;
    // Being classed as a service is not enough: at least one amount, the municipality or the list
    // code must be filled, or the group is omitted.
    if (!(s.vBC > 0 || s.vAliq > 0 || s.vISSQN > 0 || s.cMunFG >= 1 || !s.cListServ.empty())) return;
    TGerador& g = *FGerador;
    const double v = VersaoDF();
    g.wGrupo("ISSQN", "U01");
    g.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN");
    g.wCampo(tcTaxa(), "U03", "vAliq", 1, maxTaxa(), 1, s.vAliq, "Alíquota");
    g.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
    g.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG");
    if (!ValidarMunicipio(s.cMunFG)) g.wAlerta("U05", "cMunFG", "Código do Município FG", ERR_MSG_INVALIDO);
    // Holds the code as plain digits for the check below. Before 3.10 the value is taken as it
    // stands; from 3.10 it is rebuilt without its separator.
    std::string codigo = s.cListServ;
    if (v >= 3.10) {
        g.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços");
        // Skips the third character: "14.05" gives "14" and "05", so 1405 is what gets checked,
        // while the tag keeps the dotted text.
        codigo = rtl::Copy(s.cListServ, 1, 2) + rtl::Copy(s.cListServ, 4, 2);
    } else {
        g.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços");
    }
    // The check is optional and skips a blank code. Text that is not a number turns into 0 and is
    // passed to the check as such.
    if (FOpcoes->ValidarListaServicos && !s.cListServ.empty() &&
        !ValidarListaServicos(rtl::StrToIntDef(codigo, 0)))
        g.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", ERR_MSG_INVALIDO);
    // Tag of the 2.x layouts only. Its id U07 is used again for vDeducao from 3.10, which is no
    // conflict because the two ranges do not overlap.
    if (v >= 2.00 && v < 3.00)
        g.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(s.cSitTrib), "Código de Tributação do ISSQN");
    if (v >= 3.10) {
        g.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução");
        g.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções");
        g.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado");
        g.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado");
        g.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS");
        g.wCampo(tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(s.indISS), "Indicador da Exigibilidade do ISS");
        g.wCampo(tcStr, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço");
        g.wCampo(tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código do Município");
        g.wCampo(tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País");
        g.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo");
        g.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(s.indIncentivo),
                 "Indicador de Incentivo Fiscal");
    }
    g.wGrupo("/ISSQN");
}

// Relies on GerarDetImposto, which calls it only when the sharing percentage is above zero; nearly
// all fields are then required, even at zero.
void TNFeW::GerarDetImpostoICMSUFDest(int i) {
    TGerador& g = *FGerador;
    const TICMSUFDest& d = FNFe.Det[i].Imposto.ICMSUFDest;
    g.wGrupo("ICMSUFDest", "NA01");
    g.wCampo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
    if (VersaoDF() >= 4.00)
        g.wCampo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 0, d.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
    g.wCampo(tcTaxa(), "NA05", "pFCPUFDest", 1, maxTaxa(), 1, d.pFCPUFDest,
             "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.wCampo(tcTaxa(), "NA07", "pICMSUFDest", 1, maxTaxa(), 1, d.pICMSUFDest, "Alíquota interna da UF do destinatário");
    // Always two decimals with size 5, unlike the percentages around it, which follow the layout.
    g.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter, "Alíquota interestadual das UF envolvidas");
    g.wCampo(tcTaxa(), "NA11", "pICMSInterPart", 1, maxTaxa(), 1, d.pICMSInterPart,
             "Percentual provisório de partilha entre os Estados");
    g.wCampo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest,
             "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    g.wCampo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
    g.wCampo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
    g.wGrupo("/ICMSUFDest");
}

// Called by GerarDet once imposto is closed, so this group is a sibling of imposto and not a part
// of it. The test on pDevol is made there.
void TNFeW::GerarDetImpostoDevol(int i) {
    TGerador& g = *FGerador;
    const TDetCollectionItem& det = FNFe.Det[i];
    g.wGrupo("impostoDevol", "U50");
    g.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
    // This IPI element is separate from the one in imposto: it holds just the returned amount, and
    // it is written for models other than 55 too.
    g.wGrupo("IPI", "U60");
    g.wCampo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
    g.wGrupo("/IPI");
    g.wGrupo("/impostoDevol");
}

}  // namespace nfe
