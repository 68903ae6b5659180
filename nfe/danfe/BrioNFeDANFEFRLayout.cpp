// The pages of the DANFE (national layout, A4 portrait), of the event print and of the voiding
// print, laid out over the data side's data sets.
#include <QImage>
#include <algorithm>

#include "nfe/danfe/BrioNFeDANFEFR.h"
#include "platform/db/DBClient.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using report::TAlinhamento;
using report::TBanda;
using report::TCaixa;
using report::TFonte;

namespace {

// Page size in millimetres, the unit of the margins and of the heights that the page breaking
// below adds up.
const double kLarguraA4 = 210, kAlturaA4 = 297;
const TFonte kSecao{"Arial", 6, true};

// The text of a field of the current row of a data set.
struct TLeitor {
    // Held by reference, and each read uses the row the data set stands on at that moment. A
    // missing, closed or empty data set, or an unknown field, reads as an empty text, so optional
    // groups print blank boxes instead of failing.
    TBrioNFeFRClass& dm;
    std::string operator()(const char* ds, const char* campo) const {
        db::TClientDataSet* d = dm.DataSet(ds);
        if (!d || !d->Active() || d->IsEmpty()) return {};
        db::TField* f = d->FindField(campo);
        return f ? f->AsString() : std::string();
    }
    // The same cases read as 0 here, which lets a test such as vSERV > 0 also cover a data set
    // that is not filled.
    double Num(const char* ds, const char* campo) const {
        db::TClientDataSet* d = dm.DataSet(ds);
        if (!d || !d->Active() || d->IsEmpty()) return 0;
        db::TField* f = d->FindField(campo);
        return f ? f->AsFloat() : 0;
    }
};

// The zeros in the pattern are required digits, so 0 prints with two decimals and not as a blank.
std::string Valor(double v) { return rtl::FormatFloat("###,###,##0.00", v); }
std::string Peso(double v) { return rtl::FormatFloat("###,##0.000", v); }
std::string SemCR(const std::string& s) { return rtl::StringReplace(s, "\r\n", "\n", rtl::rfReplaceAll); }
// Turns both kinds of line end into "\n". The pairs must be replaced first: replacing a lone "\r"
// in "a\r\nb" straight away would leave two line breaks and a blank line in the box.
std::string Linhas(const std::string& s) { return rtl::StringReplace(SemCR(s), "\r", "\n", rtl::rfReplaceAll); }

// Builds one labelled box. The width is a share of its row, not millimetres: boxes of 6 and 4
// split the row 60 to 40.
TCaixa Cx(const std::string& rotulo, const std::string& texto, double largura,
          TAlinhamento al = TAlinhamento::Esquerda, double fonte = 7, bool negrito = false) {
    TCaixa c;
    c.Rotulo = rotulo;
    c.Texto = texto;
    c.Largura = largura;
    c.Alinhamento = al;
    c.TamanhoFonte = fonte;
    c.Negrito = negrito;
    return c;
}

TCaixa Barras(const std::string& chave, double largura) {
    TCaixa c;
    c.Largura = largura;
    // The bar code is held through a shared pointer, so copying the box into a row or a band does
    // not copy the image.
    c.Imagem = std::make_shared<QImage>(report::Code128(chave, 40));
    return c;
}

TBanda Secao(const std::string& titulo) {
    TBanda b;
    b.Espaco(0.8).Texto(titulo, kSecao);
    return b;
}

// Identification block of every page: issuer, DANFE box with the sheet, bar code and key,
// status message, nature of operation with the protocol, registrations.
std::vector<TBanda> Cabecalho(TBrioNFeFRClass& dm, int folha, int folhas) {
    // Called once with sheet 1 of 1 just to be measured and again for each page with the real
    // numbers. Its height must therefore not depend on folha or folhas, or the page breaks
    // computed from the first call would no longer fit.
    const TLeitor L{dm};
    std::vector<TBanda> r;
    TBanda a;
    std::string emitente = L("Emitente", "XNome") + "\n" + Linhas(L("Emitente", "DADOS_ENDERECO"));
    const TfrxObjeto* logo = dm.frxReport().FindObject("ImgLogo");
    // The logo needs an image setting and an object that is not hidden; when the object is absent
    // from the list it counts as visible.
    if (!L("Parametros", "Imagem").empty() && (!logo || logo->Visible)) {
        const std::string bytes = L("Parametros", "LogoCarregado");
        QImage img;
        // The field holds the raw image bytes, so the length is passed along and zero bytes inside
        // do not cut it short. Bytes that Qt cannot decode leave a null image, and the header is
        // then printed without a logo.
        img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        if (!img.isNull()) {
            TCaixa c;
            c.Largura = 1.2;
            c.Imagem = std::make_shared<QImage>(img);
            a.Caixas({c}, 0);
        }
    }
    // The sheet number has a line of its own, so "FOLHA 1/1" when measuring and "FOLHA 2/3" when
    // printing take up the same number of lines.
    const std::string danfe = "DANFE\nDocumento Auxiliar da\nNota Fiscal Eletrônica\n0 - ENTRADA\n1 - SAÍDA     " +
                              L("Identificacao", "TpNF") + "\nNº " + L("Identificacao", "NNF") + "\nSÉRIE " +
                              L("Identificacao", "Serie") + "\nFOLHA " + std::to_string(folha) + "/" +
                              std::to_string(folhas);
    a.Caixas({Cx("IDENTIFICAÇÃO DO EMITENTE", emitente, 4, TAlinhamento::Centro, 7),
              Cx("", danfe, 2, TAlinhamento::Centro, 7, true), Barras(L("Identificacao", "Id"), 4)},
             30);
    r.push_back(std::move(a));
    TBanda b;
    const std::string chaveDesc = L("Parametros", "ChaveAcesso_Descricao");
    b.Caixas({Cx("", Linhas(L("Parametros", "Mensagem0")), 6, TAlinhamento::Centro, 9, true),
              Cx(chaveDesc.empty() ? "CHAVE DE ACESSO" : chaveDesc, L("Identificacao", "Chave"), 4,
                 TAlinhamento::Centro, 8, true)});
    const std::string consulta = Linhas(L("Parametros", "ConsultaAutenticidade"));
    const std::string contID = L("Parametros", "Contingencia_ID");
    // This row appears only when there is something to show. A contingency identifier takes
    // precedence: its bar code replaces the consultation text instead of standing beside it.
    if (!consulta.empty() || !contID.empty()) {
        TCaixa c = Cx("", consulta, 10, TAlinhamento::Centro, 7);
        if (!contID.empty()) c = Barras(contID, 10);
        b.Caixas({c}, contID.empty() ? 0 : 10);
    }
    // An NFC-e: its QR code beside the consultation page, the consumer and the fiscal message.
    const TfrxObjeto* qr = dm.frxReport().FindObject("ImgQrCode");
    // Needs model 65 and a picture already placed in the ImgQrCode object by the before-print
    // handler; otherwise the whole row, with the consumer and the fiscal message, is left out.
    if (L("Identificacao", "Mod_") == "65" && qr && qr->Picture && !qr->Picture->isNull()) {
        TCaixa c;
        c.Largura = 1.5;
        c.Imagem = qr->Picture;
        b.Caixas({c, Cx("CONSULTA VIA LEITOR DE QR CODE",
                        L("Identificacao", "URL") + "\n" + Linhas(L("Destinatario", "Consumidor")) + "\n" +
                            L("Identificacao", "MensagemFiscal"),
                        8.5, TAlinhamento::Esquerda, 7)},
                 30);
    }
    const TfrxObjeto* memo5 = dm.frxReport().FindObject("Memo5");
    // Hiding Memo5 blanks only the value; the box and its description stay, so the row keeps its
    // shape. An absent object counts as visible.
    const bool mostraValor = !memo5 || memo5->Visible;
    b.Caixas({Cx("NATUREZA DA OPERAÇÃO", L("Identificacao", "NatOp"), 6),
              Cx(L("Parametros", "Contingencia_Descricao"), mostraValor ? L("Parametros", "Contingencia_Valor") : "",
                 4, TAlinhamento::Centro)});
    b.Caixas({Cx("INSCRIÇÃO ESTADUAL", L("Emitente", "IE"), 1),
              Cx("INSC. ESTADUAL DO SUBST. TRIBUTÁRIO", L("Emitente", "IEST"), 1),
              Cx("CNPJ", L("Emitente", "CNPJ"), 1)});
    r.push_back(std::move(b));
    return r;
}

TBanda Canhoto(TBrioNFeFRClass& dm) {
    const TLeitor L{dm};
    TBanda b;
    std::string rec = "RECEBEMOS DE " + L("Emitente", "XNome") +
                      " OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO";
    const std::string resumo = L("Parametros", "ResumoCanhoto");
    // The receipt sentence goes in as the label of the box and the summary as its text, so an
    // empty summary still leaves the sentence printed.
    b.Caixas({Cx(rec, resumo, 8, TAlinhamento::Esquerda, 6),
              Cx("", "NF-e\nNº " + L("Identificacao", "NNF") + "\nSÉRIE " + L("Identificacao", "Serie"), 2,
                 TAlinhamento::Centro, 8, true)});
    b.Caixas({Cx("DATA DE RECEBIMENTO", "", 2), Cx("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "", 8)}, 8);
    b.Espaco(1).Linha(0.1).Espaco(1);
    return b;
}

std::vector<TBanda> Partes(TBrioNFeFRClass& dm) {
    const TLeitor L{dm};
    std::vector<TBanda> r;
    TBanda d = Secao("DESTINATÁRIO / REMETENTE");
    d.Caixas({Cx("NOME / RAZÃO SOCIAL", L("Destinatario", "XNome"), 5),
              Cx("CNPJ / CPF", L("Destinatario", "CNPJCPF"), 2), Cx("DATA DA EMISSÃO", L("Identificacao", "DEmi"), 1.5)});
    // Street and number are joined by a comma and the complement follows after a space: "Rua A",
    // "10" and "Sala 2" give "Rua A, 10 Sala 2". Without a complement no trailing space is added.
    std::string end = L("Destinatario", "XLgr") + ", " + L("Destinatario", "Nro");
    if (!L("Destinatario", "XCpl").empty()) end += " " + L("Destinatario", "XCpl");
    d.Caixas({Cx("ENDEREÇO", end, 4), Cx("BAIRRO / DISTRITO", L("Destinatario", "XBairro"), 2),
              Cx("CEP", L("Destinatario", "CEP"), 1), Cx("DATA DA SAÍDA/ENTRADA", L("Identificacao", "DSaiEnt"), 1.5)});
    d.Caixas({Cx("MUNICÍPIO", L("Destinatario", "XMun"), 3), Cx("FONE / FAX", L("Destinatario", "Fone"), 2),
              Cx("UF", L("Destinatario", "UF"), 0.5), Cx("INSCRIÇÃO ESTADUAL", L("Destinatario", "IE"), 1.5),
              Cx("HORA DA SAÍDA", L("Identificacao", "HoraSaida"), 1.5)});
    r.push_back(std::move(d));

    // Both data sets have to exist, since they are dereferenced directly and not read through the
    // tolerant reader; they may be empty, and if both are, the section is left out.
    db::TClientDataSet& fat = *dm.DataSet("Fatura");
    db::TClientDataSet& dup = *dm.DataSet("Duplicatas");
    if (!fat.IsEmpty() || !dup.IsEmpty()) {
        TBanda f = Secao("FATURA / DUPLICATAS");
        if (!fat.IsEmpty()) {
            // The payment text is printed alone unless the invoice has a number; only then do the
            // number and the four labelled parts of the line follow.
            std::string t = L("Fatura", "Pagamento");
            if (!L("Fatura", "nFat").empty())
                t += "   Número: " + L("Fatura", "nFat") + "   Valor Original: " + Valor(L.Num("Fatura", "vOrig")) +
                     "   Desconto: " + Valor(L.Num("Fatura", "vDesc")) + "   Valor Líquido: " +
                     Valor(L.Num("Fatura", "vLiq"));
            f.Caixas({Cx("", t, 1, TAlinhamento::Esquerda, 7, true)});
        }
        // Instalments are collected into rows of six. Eight of them give one full row and a second
        // one with two instalments and four blanks.
        std::vector<TCaixa> linha;
        for (dup.First(); !dup.Eof(); dup.Next()) {
            linha.push_back(Cx("", "Num. " + dup.FieldByName("NDup").AsString() + "\nVenc. " +
                                       dup.FieldByName("DVenc").AsString() + "\nValor " +
                                       Valor(dup.FieldByName("VDup").AsFloat()),
                               1, TAlinhamento::Esquerda, 6));
            if (linha.size() == 6) {
                f.Caixas(linha);
                linha.clear();
            }
        }
        // The blanks keep the last row's columns in line with those above: widths are shares of
        // the row, so two boxes alone would each stretch to half of it.
        if (!linha.empty()) {
            while (linha.size() < 6) linha.push_back(Cx("", "", 1));
            f.Caixas(linha);
        }
        r.push_back(std::move(f));
    }

    TBanda c = Secao("CÁLCULO DO IMPOSTO");
    // Reads through the tolerant reader, so a total that is not filled prints as zero and the grid
    // stays complete.
    auto v = [&](const char* campo) { return Valor(L.Num("CalculoImposto", campo)); };
    const auto D = TAlinhamento::Direita;
    c.Caixas({Cx("BASE DE CÁLC. DO ICMS", v("VBC"), 1, D), Cx("VALOR DO ICMS", v("VICMS"), 1, D),
              Cx("BASE DE CÁLC. ICMS S.T.", v("VBCST"), 1, D), Cx("VALOR DO ICMS SUBST.", v("VST"), 1, D),
              Cx("V. IMP. IMPORTAÇÃO", v("VII"), 1, D), Cx("V. TOTAL PRODUTOS", v("VProd"), 1, D)});
    c.Caixas({Cx("VALOR DO FRETE", v("VFrete"), 1, D), Cx("VALOR DO SEGURO", v("VSeg"), 1, D),
              Cx("DESCONTO", v("VDesc"), 1, D), Cx("OUTRAS DESPESAS", v("VOutro"), 1, D),
              Cx("VALOR TOTAL IPI", v("VIPI"), 1, D), Cx("V. TOTAL DA NOTA", v("VNF"), 1, D, 7, true)});
    const TfrxObjeto* trib = dm.frxReport().FindObject("ValorTributos");
    // Unlike the logo and Memo5, an absent object here means do not print; the row needs
    // ValorTributos to be both present and visible.
    if (trib && trib->Visible)
        c.Caixas({Cx("VALOR APROXIMADO DOS TRIBUTOS",
                     v("VTotTrib") + " (" + rtl::FormatFloat(",0.00", L.Num("CalculoImposto", "VTribPerc")) + "%) " +
                         L("CalculoImposto", "VTribFonte"),
                     1, D)});
    r.push_back(std::move(c));

    TBanda t = Secao("TRANSPORTADOR / VOLUMES TRANSPORTADOS");
    t.Caixas({Cx("NOME / RAZÃO SOCIAL", L("Transportador", "XNome"), 4),
              Cx("FRETE POR CONTA", L("Transportador", "ModFrete"), 1.6), Cx("CÓDIGO ANTT", L("Veiculo", "RNTC"), 1.2),
              Cx("PLACA DO VEÍCULO", L("Veiculo", "PLACA"), 1.2), Cx("UF", L("Veiculo", "UF"), 0.5),
              Cx("CNPJ / CPF", L("Transportador", "CNPJCPF"), 1.8)});
    t.Caixas({Cx("ENDEREÇO", L("Transportador", "XEnder"), 4), Cx("MUNICÍPIO", L("Transportador", "XMun"), 2.8),
              Cx("UF", L("Transportador", "UF"), 0.5), Cx("INSCRIÇÃO ESTADUAL", L("Transportador", "IE"), 3)});
    db::TClientDataSet& vol = *dm.DataSet("Volumes");
    // One row for each volume. With no volumes the loop ends at once and the section closes after
    // the carrier's address.
    for (vol.First(); !vol.Eof(); vol.Next())
        t.Caixas({Cx("QUANTIDADE", rtl::FormatFloat("0", vol.FieldByName("QVol").AsFloat()), 1, D),
                  Cx("ESPÉCIE", vol.FieldByName("Esp").AsString(), 2), Cx("MARCA", vol.FieldByName("Marca").AsString(), 2),
                  Cx("NUMERAÇÃO", vol.FieldByName("NVol").AsString(), 2),
                  Cx("PESO BRUTO", Peso(vol.FieldByName("PesoB").AsFloat()), 1.5, D),
                  Cx("PESO LÍQUIDO", Peso(vol.FieldByName("PesoL").AsFloat()), 1.5, D)});
    r.push_back(std::move(t));
    return r;
}

// Shares of the item columns.
const double kColunas[] = {1.3, 4.2, 0.9, 0.6, 0.6, 0.6, 1, 1, 1.1, 1, 0.9, 0.8, 0.6, 0.6};

TBanda CabecalhoItens(TBrioNFeFRClass& dm) {
    const TLeitor L{dm};
    const char* nomes[] = {"CÓDIGO", "DESCRIÇÃO DO PRODUTO / SERVIÇO", "NCM/SH", "", "CFOP", "UN.", "QUANT.",
                           "V.UNIT.", "", "BC ICMS", "V.ICMS", "V.IPI", "ALÍQ. ICMS", "ALÍQ. IPI"};
    std::vector<TCaixa> c;
    for (size_t i = 0; i < std::size(nomes); ++i) c.push_back(Cx("", nomes[i], kColunas[i], TAlinhamento::Centro, 5, true));
    // Positions 3 and 8 are blank in the list because their headings come from the data: the
    // description of the tax code column and the kind of total shown.
    c[3].Texto = L("Emitente", "DESCR_CST");
    c[8].Texto = "V." + L("Parametros", "TotalLiquido");
    TBanda b = Secao("DADOS DOS PRODUTOS / SERVIÇOS");
    b.Caixas(c);
    return b;
}

// Builds the row for the record the data set stands on, so the caller has to position it first and
// move on afterwards.
TBanda Item(db::TClientDataSet& it) {
    auto f = [&](const char* n) { return it.FieldByName(n).AsString(); };
    const auto D = TAlinhamento::Direita, C = TAlinhamento::Centro, E = TAlinhamento::Esquerda;
    // Origin and tax code are joined into one column: "0" and "00" print as "000". Description,
    // unit, quantity and unit price can hold several lines, which makes the height differ from
    // item to item.
    const std::string textos[] = {f("CProd"), Linhas(f("DescricaoProduto")), f("NCM"), f("ORIGEM") + f("CST"),
                                  f("CFOP"), Linhas(f("Unidade")), Linhas(f("Quantidade")), Linhas(f("ValorUnitario")),
                                  f("VProd"), f("vBC"), f("vICMS"), f("vIPI"), f("pICMS"), f("pIPI")};
    const TAlinhamento al[] = {E, E, C, C, C, C, D, D, D, D, D, D, D, D};
    std::vector<TCaixa> c;
    for (size_t i = 0; i < std::size(textos); ++i) c.push_back(Cx("", textos[i], kColunas[i], al[i], 6));
    TBanda b;
    b.Caixas(c);
    return b;
}

std::vector<TBanda> Rodape(TBrioNFeFRClass& dm) {
    const TLeitor L{dm};
    std::vector<TBanda> r;
    // The service tax block appears only for a positive service total, so a document with goods
    // alone leaves that height free for items.
    if (L.Num("ISSQN", "vSERV") > 0) {
        TBanda i = Secao("CÁLCULO DO ISSQN");
        i.Caixas({Cx("INSCRIÇÃO MUNICIPAL", L("Emitente", "IM"), 1),
                  Cx("VALOR TOTAL DOS SERVIÇOS", Valor(L.Num("ISSQN", "vSERV")), 1, TAlinhamento::Direita),
                  Cx("BASE DE CÁLCULO DO ISSQN", Valor(L.Num("ISSQN", "vBC")), 1, TAlinhamento::Direita),
                  Cx("VALOR DO ISSQN", Valor(L.Num("ISSQN", "vISS")), 1, TAlinhamento::Direita)});
        r.push_back(std::move(i));
    }
    TBanda a = Secao("DADOS ADICIONAIS");
    a.Caixas({Cx("INFORMAÇÕES COMPLEMENTARES", rtl::TrimRight(SemCR(L("InformacoesAdicionais", "OBS"))), 6,
                 TAlinhamento::Esquerda, 6),
              Cx("RESERVADO AO FISCO", "", 4)},
             28);
    a.Texto(L("Parametros", "Sistema") + L("Parametros", "Usuario"), TFonte{"Arial", 5, false, true},
            TAlinhamento::Direita);
    r.push_back(std::move(a));
    return r;
}

void Pagina(report::TRelatorio& r) {
    r.LarguraPagina = kLarguraA4;
    r.AlturaPagina = kAlturaA4;
    // The fallback applies only when all four margins are zero. One margin set by the caller is
    // enough to keep the others as they are, including those at 0.
    if (r.MargemEsquerda == 0 && r.MargemDireita == 0 && r.MargemSuperior == 0 && r.MargemInferior == 0)
        r.MargemEsquerda = r.MargemDireita = r.MargemSuperior = r.MargemInferior = 5;
}

double Altura(const report::TRelatorio& r, const std::vector<TBanda>& bs) {
    double h = 0;
    // Medir is asked before the bands are added, so the heights are known while the pages are
    // still being divided.
    for (const auto& b : bs) h += r.Medir(b);
    return h;
}

void Juntar(report::TRelatorio& r, std::vector<TBanda>& bs, bool novaPagina) {
    for (size_t i = 0; i < bs.size(); ++i) {
        // Only the first band of a page carries the break; the rest follow it. The bands are moved
        // out, so the list must not be used again after this call.
        if (i == 0 && novaPagina) bs[i].NovaPagina = true;
        r.Adicionar(std::move(bs[i]));
    }
}

}  // namespace

void MontarDANFERetrato(TBrioNFeFRClass& dm, report::TRelatorio& r) {
    // Must be read before anything is added below. It makes a further document start on a new page
    // instead of running on from the last one.
    const bool continuar = r.Bandas() > 0;  // another document appended to the pages before
    Pagina(r);
    r.Titulo = "DANFE";
    // Usable height less 1 mm of slack: with margins of 5 mm, 297 - 5 - 5 - 1 = 286.
    const double util = r.AlturaPagina - r.MargemSuperior - r.MargemInferior - 1;
    // Only the value "1" puts the receipt stub at the foot of the first page; an empty or other
    // value puts it at the top.
    const bool canhotoNoTopo = dm.DataSet("Parametros")->FieldByName("poscanhoto").AsString() != "1";

    // Measure everything first: the sheet count goes into every header.
    std::vector<TBanda> cab = Cabecalho(dm, 1, 1), partes = Partes(dm), rod = Rodape(dm);
    TBanda canhoto = Canhoto(dm);
    const double hCab = Altura(r, cab), hPartes = Altura(r, partes), hRod = Altura(r, rod),
                 hCanhoto = r.Medir(canhoto), hItensCab = r.Medir(CabecalhoItens(dm));
    db::TClientDataSet& it = *dm.DataSet("DadosProdutos");
    const int porPagina = dm.DataSet("Parametros")->FieldByName("LinhasPorPagina").AsInteger();
    std::vector<TBanda> itens;
    // Heights are kept apart from the bands, because the bands are moved into the pages later
    // while their heights are still needed.
    std::vector<double> alturas;
    for (it.First(); !it.Eof(); it.Next()) {
        itens.push_back(Item(it));
        alturas.push_back(r.Medir(itens.back()));
    }
    std::vector<std::vector<size_t>> paginas(1);
    // The first page also carries the stub, the parties and totals, and the footer, so their
    // heights are taken off before items are placed. With 286 usable and 191 taken, 95 remain: 23
    // items of 4 mm fit (92) and the 24th opens a new page.
    double livre = util - hCanhoto - hCab - hPartes - hItensCab - hRod;
    for (size_t i = 0; i < itens.size(); ++i) {
        // LinhasPorPagina is an extra limit on top of the height, and 0 or less turns it off. With
        // a limit of 10, 25 short items are split 10, 10 and 5.
        const bool cheia = porPagina > 0 && static_cast<int>(paginas.back().size()) >= porPagina;
        // The height breaks a page only if it already holds an item. An item taller than the free
        // space is thus placed on an empty page instead of opening one page after another.
        if ((alturas[i] > livre && !paginas.back().empty()) || cheia) {
            paginas.emplace_back();
            // Continuation pages carry only the header and the column headings: with 70 and 6 mm
            // for these, 286 - 76 = 210 mm are free for items.
            livre = util - hCab - hItensCab;
        }
        // Pages hold indexes into itens, not bands, so each band is moved just once, when its page
        // is built.
        paginas.back().push_back(i);
        livre -= alturas[i];
    }
    // There is at least one page even with no items, because the list starts with an empty one;
    // the parties, totals and footer are then still printed.
    const int folhas = static_cast<int>(paginas.size());

    for (int p = 0; p < folhas; ++p) {
        std::vector<TBanda> bandas;
        if (p == 0 && canhotoNoTopo) bandas.push_back(std::move(canhoto));
        for (TBanda& b : Cabecalho(dm, p + 1, folhas)) bandas.push_back(std::move(b));
        if (p == 0)
            for (TBanda& b : partes) bandas.push_back(std::move(b));
        bandas.push_back(CabecalhoItens(dm));
        // Measured before the item bands join the list; their stored heights are added one by one
        // in the loop below.
        double usado = Altura(r, bandas);
        for (size_t i : paginas[static_cast<size_t>(p)]) {
            usado += alturas[i];
            bandas.push_back(std::move(itens[i]));
        }
        if (p == 0) {
            // The stub counts towards the end of the page only when it is printed there; at the
            // top it is already part of usado.
            const double hFim = hRod + (canhotoNoTopo ? 0 : hCanhoto);
            // A spacer pushes the footer to the bottom of the first page. With 286 usable, 200
            // used and 35 for the end, 51 are left and the spacer takes 50.5; the half millimetre
            // held back keeps a small rounding difference from pushing the footer onto another
            // page.
            if (util - usado - hFim > 0.5) {
                TBanda espaco;
                espaco.Espaco(util - usado - hFim - 0.5);
                bandas.push_back(std::move(espaco));
            }
            for (TBanda& b : rod) bandas.push_back(std::move(b));
            if (!canhotoNoTopo) bandas.push_back(std::move(canhoto));
        }
        // Each sheet after the first starts a new page, and so does the first one when the report
        // already held another document.
        Juntar(r, bandas, continuar || p > 0);
    }
}

void MontarEvento(TBrioNFeFRClass& dm, report::TRelatorio& r) {
    Pagina(r);
    r.Titulo = "Evento";
    const TLeitor L{dm};
    db::TClientDataSet& ev = *dm.DataSet("Eventos");
    bool primeiro = true;
    for (ev.First(); !ev.Eof(); ev.Next()) {
        auto f = [&](const char* n) { return ev.FieldByName(n).AsString(); };
        TBanda b;
        // Each event is a single band, and every one after the first asks for a new page, so no
        // blank page comes before the first.
        b.NovaPagina = !primeiro;
        primeiro = false;
        b.Texto(f("DescricaoTipoEvento"), TFonte{"Arial", 12, true}, TAlinhamento::Centro);
        b.Texto("Não possui valor fiscal, simples representação do evento indicado abaixo.", TFonte{"Arial", 7},
                TAlinhamento::Centro);
        b.Texto("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA", TFonte{"Arial", 7}, TAlinhamento::Centro)
            .Espaco(2);
        b.Texto("NOTA FISCAL ELETRÔNICA - NF-e", kSecao);
        b.Caixas({Cx("MODELO", f("Modelo"), 1), Cx("SÉRIE", f("Serie"), 1), Cx("NÚMERO", f("Numero"), 1.5),
                  Cx("MÊS / ANO DA EMISSÃO", f("MesAno"), 1.5), Cx("CHAVE DE ACESSO", f("ChaveAcesso"), 5)});
        b.Caixas({Barras(f("Barras"), 1)}, 14);
        // PrepareReportEvento sets this variable only when the component has a document loaded,
        // and then loads that document's data sets. Just its being non-empty is tested, not its
        // value.
        if (!dm.frxReport().Variables["PossuiNFe"].empty()) {
            b.Caixas({Cx("EMITENTE", L("Emitente", "XNome"), 3), Cx("CNPJ", L("Emitente", "CNPJ"), 1.5),
                      Cx("DESTINATÁRIO", L("Destinatario", "XNome"), 3),
                      Cx("CNPJ / CPF", L("Destinatario", "CNPJCPF"), 1.5)});
        }
        b.Espaco(2).Texto("EVENTO", kSecao);
        b.Caixas({Cx("ÓRGÃO", f("cOrgao"), 1), Cx("AMBIENTE", f("tpAmb"), 3),
                  Cx("DATA E HORA DO EVENTO", f("dhEvento"), 2), Cx("TIPO DE EVENTO", f("TipoEvento"), 1),
                  Cx("SEQUÊNCIA", f("nSeqEvento"), 1), Cx("VERSÃO", f("versaoEvento"), 1)});
        b.Caixas({Cx("DESCRIÇÃO DO EVENTO", f("DescEvento"), 3), Cx("STATUS", f("cStat") + " - " + f("xMotivo"), 4),
                  Cx("PROTOCOLO", f("nProt"), 2), Cx("DATA E HORA DO REGISTRO", f("dhRegEvento"), 2)});
        // A correction or conditions of use selects the correction layout; events with neither get
        // a justification box, which is printed even when the text is blank.
        if (!f("xCorrecao").empty() || !f("xCondUso").empty()) {
            b.Espaco(2).Texto("CONDIÇÕES DE USO", kSecao);
            b.Caixas({Cx("", Linhas(f("xCondUso")), 1, TAlinhamento::Esquerda, 7)});
            b.Espaco(2).Texto("CORREÇÃO", kSecao);
            b.Caixas({Cx("", Linhas(f("xCorrecao")), 1, TAlinhamento::Esquerda, 8)}, 30);
        } else {
            b.Espaco(2).Texto("JUSTIFICATIVA", kSecao);
            b.Caixas({Cx("", Linhas(f("xJust")), 1, TAlinhamento::Esquerda, 8)}, 20);
        }
        b.Espaco(2).Texto(L("Parametros", "Sistema"), TFonte{"Arial", 5, false, true}, TAlinhamento::Direita);
        r.Adicionar(std::move(b));
    }
}

void MontarInutilizacao(TBrioNFeFRClass& dm, report::TRelatorio& r) {
    Pagina(r);
    r.Titulo = "Inutilização";
    const TLeitor L{dm};
    // Voiding fields go through the tolerant reader, so a field the reply did not fill leaves its
    // box blank.
    auto f = [&](const char* n) { return L("Inutilizacao", n); };
    TBanda b;
    b.Texto("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e", TFonte{"Arial", 12, true}, TAlinhamento::Centro);
    b.Texto("Não possui valor fiscal, simples representação da inutilização indicada abaixo.", TFonte{"Arial", 7},
            TAlinhamento::Centro)
        .Espaco(2);
    b.Texto("INUTILIZAÇÃO", kSecao);
    b.Caixas({Cx("IDENTIFICAÇÃO", f("ID"), 4), Cx("CNPJ", f("CNPJ"), 2), Cx("UF", f("cUF"), 0.6),
              Cx("AMBIENTE", f("TpAmb"), 3)});
    b.Caixas({Cx("MODELO", f("Modelo"), 1), Cx("SÉRIE", f("Serie"), 1), Cx("ANO", f("Ano"), 1),
              Cx("NÚMERO INICIAL", f("nNFIni"), 1.5), Cx("NÚMERO FINAL", f("nNFFin"), 1.5)});
    // The separator is fixed, so a reply without status and reason still prints " - " in this box.
    b.Caixas({Cx("STATUS", f("cStat") + " - " + f("xMotivo"), 4), Cx("PROTOCOLO", f("nProt"), 2),
              Cx("DATA E HORA DO REGISTRO", f("dhRecbto"), 2), Cx("VERSÃO", f("versao") + " " + f("verAplic"), 1.5)});
    b.Espaco(2).Texto("JUSTIFICATIVA", kSecao);
    b.Caixas({Cx("", f("xJust"), 1, TAlinhamento::Esquerda, 8)}, 20);
    b.Espaco(2).Texto(L("Parametros", "Sistema"), TFonte{"Arial", 5, false, true}, TAlinhamento::Direita);
    // The whole voiding print is one band added to the report, which is what makes
    // PrepareReportInutilizacao's count of bands positive.
    r.Adicionar(std::move(b));
}

}  // namespace nfe
