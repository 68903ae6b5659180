/*
 * Lays out the consumer receipt on a narrow paper roll, as a sale or as a cancelled document, and
 * sends it to a PDF file, a preview or a printer. The print methods share one path: Documento
 * settles which document is meant, a Montar method fills a fresh report with bands from top to
 * bottom, and Executar delivers it. Layout and delivery read the component's own settings, such as
 * logo, change, protocol, cancelled flag and printer, so these must be set before printing. The
 * attached BrioNFe component is needed when no document is passed or when the document carries no
 * QR code address; otherwise it only supplies the consultation address.
 */
#include "nfe/danfe/BrioNFeDANFCeFortes.h"

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "platform/report/Relatorio.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using namespace dfe;
using report::TAlinhamento;
using report::TBanda;
using report::TFonte;

namespace {

const unsigned kVermelho = 0xFF0000;

std::string Dinheiro(double v) { return rtl::FormatFloat(",0.00", v); }
// Pads with zeros on the left up to n characters and never cuts: 7 in 3 gives "007", 1234 in 3
// stays "1234".
std::string Zeros(int64_t v, int n) {
    std::string s = std::to_string(v);
    return s.size() < static_cast<size_t>(n) ? std::string(static_cast<size_t>(n) - s.size(), '0') + s : s;
}
// Keeps the digits alone. This also turns a document ID, which has letters in front of the access
// key, into the bare key used for titles, file names and the QR code.
std::string Digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}
// Digits laid over a pattern of '#'.
std::string Mascarar(const std::string& digitos, const char* padrao) {
    // A separator is written only while digits remain, so a short number does not end in loose
    // punctuation: "12345" over "###.###.###-##" gives "123.45". Digits beyond the pattern are
    // dropped, and an empty input gives an empty text.
    std::string r;
    size_t i = 0;
    for (const char* p = padrao; *p; ++p) {
        if (*p == '#') {
            if (i < digitos.size()) r += digitos[i++];
        } else if (i < digitos.size()) {
            r += *p;
        }
    }
    return r;
}
std::string CNPJ(const std::string& s) { return Mascarar(Digitos(s), "##.###.###/####-##"); }
std::string CPF(const std::string& s) { return Mascarar(Digitos(s), "###.###.###-##"); }
// A semicolon in the free texts stands for a line break.
std::string PontoEVirgula(const std::string& s) { return rtl::StringReplace(s, ";", "\n", rtl::rfReplaceAll); }
std::string DataHora(rtl::TDateTime d) { return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }
// A time of the machine's clock (the issue's) in the zone of the issuing state, where the
// authority stamps its authorisation, so that both read in one zone.
rtl::TDateTime HoraLocalUF(const TNFe& nfe, rtl::TDateTime d) {
    // Zero means that no time is set and must stay zero, not become a shifted date.
    if (d == 0) return d;
    const std::string fuso = ObterFusoHorarioPCN(CodigoParaUF(nfe.Ide.cUF), d);  // "-03:00"
    // The offset is read by position, so it must have the form sign, two digits, colon, two
    // digits. "-04:00" gives -240; on a machine at -180 the difference is -60 minutes, and 14:00
    // becomes 13:00. Dividing by 1440, the minutes in a day, gives the fraction of a day that a
    // TDateTime counts in.
    const int minutosUF = (fuso[0] == '-' ? -1 : 1) * (std::stoi(fuso.substr(1, 2)) * 60 + std::stoi(fuso.substr(4, 2)));
    return d + (minutosUF - MinutosFusoSistema(d)) / 1440.0;
}
// A text right-aligned (or centred) in `n` characters, cut to its first `n`.
std::string Direita(const std::string& s, size_t n) { return rtl::PadLeft(s, static_cast<int>(n)); }
std::string Centro(const std::string& s, size_t n) { return rtl::PadCenter(s, static_cast<int>(n)); }

// The logo setting is either a file path or the image's own bytes: when no such file exists, the
// text is decoded as image data. If that fails too, the image is null, which both layouts test
// before drawing it.
QImage CarregarLogo(const std::string& logo) {
    QImage img;
    if (rtl::FileExists(logo))
        img.load(QString::fromStdString(logo));
    else
        img.loadFromData(reinterpret_cast<const uchar*>(logo.data()), static_cast<int>(logo.size()));
    return img;
}

// Only a document number identifies the consumer; a name alone does not.
bool Identificado(const TNFe& nfe) { return !nfe.Dest.idEstrangeiro.empty() || !nfe.Dest.CNPJCPF.empty(); }

std::string TextoConsumidor(const TNFe& nfe, const char* rotuloEstrangeiro) {
    const TDest& d = nfe.Dest;
    if (!Identificado(nfe)) return "CONSUMIDOR NÃO IDENTIFICADO";
    // A foreign ID takes precedence over a CPF or CNPJ when both are filled.
    if (!d.idEstrangeiro.empty()) return std::string(rotuloEstrangeiro) + d.idEstrangeiro + " " + d.xNome;
    const std::string doc = rtl::Trim(d.CNPJCPF);
    // The length decides the type: a bare CPF has 11 digits and a bare CNPJ has 14, so anything
    // under 12 is shown as a CPF. It is measured on the trimmed text, before CPF and CNPJ strip
    // the punctuation.
    return (doc.size() < 12 ? "CONSUMIDOR CPF: " + CPF(doc) : "CONSUMIDOR CNPJ: " + CNPJ(doc)) + " " + d.xNome;
}
std::string EnderecoConsumidor(const TNFe& nfe) {
    const TenderDest& e = nfe.Dest.EnderDest;
    return rtl::Trim(e.xLgr) + " " + rtl::Trim(e.nro) + " " + rtl::Trim(e.xCpl) + " " + rtl::Trim(e.xBairro) + " " +
           rtl::Trim(e.xMun);
}
// Returns the line for the access key and sets its colour through cor: the grouped key in 0, or a
// red warning in its place when the caller finds that the document was not sent. The colour is
// assigned on both paths, so the caller needs no default.
std::string ChaveOuAviso(const TNFe& nfe, bool semEnvio, unsigned& cor) {
    cor = 0;
    if (semEnvio) {
        cor = kVermelho;
        return "NFC-E NÃO ENVIADA PARA SEFAZ";
    }
    return FormatarChaveAcesso(nfe.infNFe.ID);
}

}  // namespace

// A document passed in wins and needs no component. Without one, the first loaded document is
// used, and only that one, however many there are. The reference is to data owned elsewhere, so
// the document must outlive the printing.
TNFe& TBrioNFeDANFCeFortes::Documento(TNFe* NFe) const {
    if (NFe) return *NFe;
    if (!BrioNFe) throw EBrioNFeException("Componente BrioNFe não atribuído");
    if (BrioNFe->NotasFiscais().Count() == 0) throw EBrioNFeException("Nenhuma NF-e para imprimir");
    return BrioNFe->NotasFiscais()[0].NFe();
}

std::string TBrioNFeDANFCeFortes::MontarEnderecoEmitente(const TNFe& nfe) const {
    const TenderEmit& e = nfe.Emit.EnderEmit;
    std::string r = e.xLgr + ", " + e.nro;
    // Each optional part brings its own separator, so an empty one leaves no dangling dash.
    for (const std::string* s : {&e.xCpl, &e.xBairro, &e.xMun, &e.UF})
        if (!s->empty()) r += " - " + *s;
    // The postal code is held as a number and loses its leading zeros, so it is padded back to 8
    // digits before the split: 1310100 becomes "01310100" and prints as "01310-100". Zero means
    // there is none.
    if (e.CEP != 0) {
        const std::string cep = Zeros(e.CEP, 8);
        r += " - " + cep.substr(0, 5) + "-" + cep.substr(5, 3);
    }
    if (!e.fone.empty()) r += " - FONE: " + e.fone;
    return r;
}

std::string TBrioNFeDANFCeFortes::URLQRCode(const TNFe& nfe) const {
    // An address already in the document is used unchanged, so the printed code is the one the XML
    // carries. Only without it is one built from the document's data, including the signature's
    // DigestValue, which a document has only once it is signed.
    if (!rtl::Trim(nfe.infNFeSupl.qrCode).empty()) return nfe.infNFeSupl.qrCode;
    if (!BrioNFe) throw EBrioNFeException("Componente BrioNFe não atribuído");
    const std::string dest = !nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.idEstrangeiro : Digitos(nfe.Dest.CNPJCPF);
    return BrioNFe->GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, Digitos(nfe.infNFe.ID), dest, nfe.Ide.dEmi,
                                 nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue);
}

// The name comes from the access key, so different documents do not overwrite each other.
// NotaFiscal::EnviarEmail composes the same path to attach the file; a change here must be made
// there too.
std::string TBrioNFeDANFCeFortes::ArquivoPDF(const TNFe& nfe) const {
    return PathPDF() + Digitos(nfe.infNFe.ID) + "-nfe.pdf";
}

void TBrioNFeDANFCeFortes::MontarVenda(report::TRelatorio& r, const TNFe& nfe, bool resumido) const {
    r.LarguraPagina = 74;
    // The receipt reads the base's margins as millimetres.
    r.MargemEsquerda = MargemEsquerda;
    r.MargemDireita = MargemDireita;
    r.MargemSuperior = MargemSuperior;
    r.MargemInferior = MargemInferior;
    r.Titulo = "NFC-e " + Digitos(nfe.infNFe.ID);
    r.Autor = Sistema;
    const TFonte normal{"Arial", 7};
    const TFonte negrito{"Arial", 7, true};
    const TFonte mono{"Courier New", 7, true};

    // Header: logo, trade name, legal name and CNPJ, address.
    TBanda& cab = r.NovaBanda();
    if (!Logo.empty()) {
        const QImage logo = CarregarLogo(Logo);
        if (!logo.isNull()) {
            // Only the height is passed on. The width setting merely helps decide: unless both
            // sizes are positive and expansion is off, the fixed 100 / 3.78, about 26.5, is used.
            const bool auto_ = ExpandirLogoMarca || TamanhoLogoHeight <= 0 || TamanhoLogoWidth <= 0;
            cab.Imagem(logo, auto_ ? 100 / 3.78 : TamanhoLogoHeight / 3.78);
        }
    }
    cab.Texto(nfe.Emit.xFant, TFonte{"Arial", 11, true}, TAlinhamento::Centro);
    cab.Texto(nfe.Emit.xNome + " " + CNPJ(nfe.Emit.CNPJCPF), normal, TAlinhamento::Centro);
    cab.Texto(MontarEnderecoEmitente(nfe), normal, TAlinhamento::Centro);
    r.NovaBanda()
        .Texto("DOCUMENTO AUXILIAR DA NOTA FISCAL ", TFonte{"Arial", 8, true}, TAlinhamento::Centro)
        .Texto("DE CONSUMIDOR ELETRÔNICA", TFonte{"Arial", 8, true}, TAlinhamento::Centro);

    if (!resumido) {
        r.NovaBanda().Texto("    #|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$", normal);
        r.Laco(nfe.Det.Count(), [&](int i, TBanda& b) {
            // The cast is there because the collection is indexed through a non-const object; the
            // item is only read.
            const TDetCollectionItem& det = const_cast<TNFe&>(nfe).Det[i];
            const TProd& p = det.Prod;
            std::string l1 = Zeros(p.nItem, 3) + " " + ManterCodigo(p.cEAN, p.cProd) + " " + rtl::Trim(p.xProd);
            if (!rtl::Trim(det.infAdProd).empty()) l1 += "-" + PontoEVirgula(det.infAdProd);
            // The columns line up by character count, 12 + 5 + 3 + 12 + 12 = 44, which works only
            // with the fixed-width font. A change to one width shifts every column after it.
            const std::string l2 = Direita(FormatQuantidade(p.qCom.ToDouble(), false), 12) +
                                   Centro(rtl::Trim(p.uCom), 5) + " X " + Direita(FormatValorUnitario(p.vUnCom), 12) +
                                   Direita(Dinheiro(p.vProd.ToDouble()), 12);
            b.Texto(l1, mono).Texto(l2, mono, TAlinhamento::Esquerda, false);
            // Net value of the item: 10.00 with 1.00 added and 2.00 discounted gives 9.00.
            const double liquido = p.vProd.ToDouble() + p.vOutro.ToDouble() - p.vDesc.ToDouble();
            if (ImprimeDescAcrescItem && p.vDesc > 0) {
                b.Colunas({{"Desconto", 1}, {"-" + Dinheiro(p.vDesc.ToDouble()), 1, TAlinhamento::Direita}}, normal);
                // With both a discount and a surcharge, the net line waits for the surcharge block
                // below, so it is printed once and after both amounts.
                if (!(p.vOutro > 0))
                    b.Colunas({{"Valor Líquido", 1}, {Dinheiro(liquido), 1, TAlinhamento::Direita}}, normal);
            }
            if (ImprimeDescAcrescItem && p.vOutro > 0) {
                b.Colunas({{"Acréscimo", 1}, {"+" + Dinheiro(p.vOutro.ToDouble()), 1, TAlinhamento::Direita}}, normal);
                b.Colunas({{"Valor Líquido", 1}, {Dinheiro(liquido), 1, TAlinhamento::Direita}}, normal);
            }
        });
        r.NovaBanda().Espaco(1);
    }

    // Totals and payments.
    TBanda& tot = r.NovaBanda();
    // Counts the item lines, not the quantities sold: one line with 5 units prints "001".
    tot.Colunas({{"QTD. TOTAL DE ITENS", 2}, {Zeros(nfe.Det.Count(), 3), 1, TAlinhamento::Direita}}, negrito);
    tot.Colunas({{"VALOR TOTAL R$", 2}, {Dinheiro(nfe.Total.ICMSTot.vNF.ToDouble()), 1, TAlinhamento::Direita}},
                negrito);
    tot.Colunas({{"FORMA DE PAGAMENTO", 2}, {"Valor Pago", 1, TAlinhamento::Direita}}, negrito);
    // What the customer handed over: a document whose payments carry no change of their own
    // (the 3.10 layout) pays its cash net of the change, which goes back onto the first cash line.
    int linhaDoTroco = -1;
    // The component's vTroco is the change handed back, while the payments may hold a change of
    // their own. The line stays -1, meaning no correction, when there is no change or no cash
    // payment.
    if (vTroco > 0) {
        bool trocoNosPagamentos = false;
        for (int i = 0; i < nfe.pag.Count(); ++i) {
            const TpagCollectionItem& pag = const_cast<TNFe&>(nfe).pag[i];
            if (pag.vTroco > 0) trocoNosPagamentos = true;
            if (linhaDoTroco < 0 && pag.tPag == fpDinheiro) linhaDoTroco = i;
        }
        // Payments that record their change already show the amount handed over; adding it again
        // would count it twice.
        if (trocoNosPagamentos) linhaDoTroco = -1;
    }
    r.Laco(nfe.pag.Count(), [&](int i, TBanda& b) {
        const TpagCollectionItem& pag = const_cast<TNFe&>(nfe).pag[i];
        // A sale of 47.00 paid with 50.00 and 3.00 of change is stored as 47.00; the first cash
        // line then prints 50.00, and the change line below prints 3.00. Other payment lines print
        // their stored value.
        const double pago = pag.vPag.ToDouble() + (i == linhaDoTroco ? vTroco.ToDouble() : 0.0);
        b.Colunas({{FormaPagamentoToDescricao(pag.tPag), 2}, {Dinheiro(pago), 1, TAlinhamento::Direita}}, normal);
    });
    if (vTroco > 0)
        r.NovaBanda().Colunas({{"Troco R$", 2}, {Dinheiro(vTroco.ToDouble()), 1, TAlinhamento::Direita}}, normal);

    // Fiscal message.
    const bool normalEmis = nfe.Ide.tpEmis == teNormal;
    // Stays empty for a normal emission in production, and the line is then left out.
    std::string msg;
    if (nfe.Ide.tpAmb == taHomologacao)
        msg = normalEmis ? "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"
                         : "EMITIDA EM CONTINGÊNCIA - AMB. HOMOLOG. SEM VALOR FISCAL";
    else if (!normalEmis)
        msg = "EMITIDA EM CONTINGÊNCIA";
    TBanda& fis = r.NovaBanda();
    if (!msg.empty()) fis.Texto(msg, negrito, TAlinhamento::Centro);
    fis.Texto("Número " + Zeros(nfe.Ide.nNF, 9) + " - " + "Série " + Zeros(nfe.Ide.serie, 3), negrito,
              TAlinhamento::Centro);
    fis.Texto("Emissão " + DataHora(HoraLocalUF(nfe, nfe.Ide.dEmi)) + " - " + "Via " +
                  (ViaConsumidor ? "Consumidor" : "Estabelecimento"),
              normal, TAlinhamento::Centro);
    // The component is optional here: without it the sentence is printed with no address, while
    // the rest of the receipt is unaffected.
    const std::string consulta = BrioNFe ? BrioNFe->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb) : std::string();
    fis.Texto("Consulte pela Chave de Acesso em " + consulta, normal, TAlinhamento::Centro);
    unsigned cor = 0;
    // A status of 0 means that the document holds no answer from the authority. That calls for the
    // warning only in normal emission: a contingency receipt is handed over before transmission,
    // so it keeps its access key.
    const std::string chave = ChaveOuAviso(nfe, normalEmis && nfe.procNFe.cStat == 0, cor);
    fis.Texto(chave, negrito, TAlinhamento::Centro, true, cor);
    // A protocol set on the component overrides the document's own; the date beside it still comes
    // from the document, and is left out when zero.
    const std::string nProt = !ProtocoloNFe.empty() ? ProtocoloNFe : nfe.procNFe.nProt;
    if (!rtl::Trim(nProt).empty())
        fis.Texto("Protocolo de Autorização: " + nProt + " " +
                      (nfe.procNFe.dhRecbto != 0 ? DataHora(nfe.procNFe.dhRecbto) : std::string()),
                  TFonte{"Arial", 6}, TAlinhamento::Centro);
    fis.Texto(NFeCancelada ? "NF-e CANCELADA" : "", negrito, TAlinhamento::Centro);

    // Consumer: an unidentified one has no address (the order's default customer is not them).
    TBanda& consumidor = r.NovaBanda();
    consumidor.Texto(TextoConsumidor(nfe, "CONSUMIDOR Id. Estrangeiro: "), negrito, TAlinhamento::Centro);
    if (Identificado(nfe)) consumidor.Texto(EnderecoConsumidor(nfe), normal, TAlinhamento::Centro);

    // Footer: QR code, additional information, taxes, system.
    TBanda& rod = r.NovaBanda();
    rod.Imagem(report::QRCode(URLQRCode(nfe)), 137 / 3.78);
    // Windows line ends are reduced to a single line feed first, the same break that PontoEVirgula
    // makes from a semicolon.
    if (!nfe.InfAdic.infCpl.empty())
        rod.Texto(PontoEVirgula(rtl::StringReplace(nfe.InfAdic.infCpl, "\r\n", "\n", rtl::rfReplaceAll)),
                  TFonte{"Arial", 6}, TAlinhamento::Centro);
    // The tax line appears only when the document carries a total above zero.
    if (nfe.Total.ICMSTot.vTotTrib > 0)
        rod.Texto("   Tributos Incidentes Lei Federal 12.741/12 - Total R$ " +
                      Dinheiro(nfe.Total.ICMSTot.vTotTrib.ToDouble()),
                  TFonte{"Arial", 6}, TAlinhamento::Centro);
    rod.Texto(rtl::Trim(Sistema).empty() ? std::string("Projeto Brio") : Sistema, TFonte{"Arial", 6, true, true},
              TAlinhamento::Direita);

    // A roll of at least 300 mm, 20 mm longer than what it carries.
    r.AlturaPagina = std::max(300.0, std::trunc(r.AlturaConteudo() + r.MargemSuperior + r.MargemInferior) + 20);
}

// The cancelled receipt has neither items nor payments. Its width matches the sale's, but the
// height is fixed at 400 and the margins set here are constants, so the component's margin
// settings have no effect on it.
void TBrioNFeDANFCeFortes::MontarCancelamento(report::TRelatorio& r, const TNFe& nfe) const {
    r.LarguraPagina = 74;
    r.AlturaPagina = 400;
    r.MargemEsquerda = r.MargemDireita = 0.61;
    r.MargemSuperior = 2.0;
    r.Titulo = "NFC-e cancelada " + Digitos(nfe.infNFe.ID);
    r.Autor = Sistema;
    const TFonte normal{"Arial", 7};
    const TFonte negrito{"Arial", 7, true};
    const TFonte titulo{"Arial", 8, true};
    TBanda& cab = r.NovaBanda();
    if (!Logo.empty()) {
        const QImage logo = CarregarLogo(Logo);
        if (!logo.isNull()) cab.Imagem(logo, 100 / 3.78);
    }
    // The CNPJ is printed as stored, without the mask that the sale layout applies; the two
    // registrations follow only when filled.
    std::string docs = "CNPJ:" + nfe.Emit.CNPJCPF;
    if (!nfe.Emit.IE.empty()) docs += " IE:" + nfe.Emit.IE;
    if (!nfe.Emit.IM.empty()) docs += " IM:" + nfe.Emit.IM;
    cab.Texto(nfe.Emit.xFant, titulo, TAlinhamento::Centro)
        .Texto(nfe.Emit.xNome, normal, TAlinhamento::Centro)
        .Texto(docs, normal, TAlinhamento::Centro)
        .Texto(MontarEnderecoEmitente(nfe), normal, TAlinhamento::Centro)
        .Linha();
    r.NovaBanda()
        .Texto("DANFE NFC-e - Documento Auxiliar", titulo, TAlinhamento::Centro)
        .Texto("da Nota Fiscal Eletrônica para Consumidor Final", titulo, TAlinhamento::Centro)
        .Texto("DOCUMENTO CANCELADO", titulo, TAlinhamento::Centro);
    if (!nfe.InfAdic.infCpl.empty())
        r.NovaBanda()
            .Linha()
            .Texto("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", TFonte{"Arial", 6, true}, TAlinhamento::Centro)
            .Texto(PontoEVirgula(nfe.InfAdic.infCpl), normal, TAlinhamento::Centro);
    r.NovaBanda()
        .Linha()
        .Texto("CONSUMIDOR", negrito, TAlinhamento::Centro)
        .Texto(TextoConsumidor(nfe, "CONSUMIDOR ID Estrangeiro: "), normal, TAlinhamento::Centro)
        .Texto(Identificado(nfe) ? EnderecoConsumidor(nfe) : std::string(), normal, TAlinhamento::Centro);
    std::string msg;
    // The test environment takes precedence, so a contingency document issued there shows only the
    // test message, unlike the sale layout, which has a text for both together.
    if (nfe.Ide.tpAmb == taHomologacao)
        msg = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    else if (nfe.Ide.tpEmis != teNormal)
        msg = "EMITIDA EM CONTINGÊNCIA";
    TBanda& fis = r.NovaBanda();
    fis.Linha();
    if (!msg.empty()) fis.Texto(msg, negrito, TAlinhamento::Centro);
    fis.Texto("Número " + Zeros(nfe.Ide.nNF, 9) + " - " + "Série " + Zeros(nfe.Ide.serie, 3), negrito,
              TAlinhamento::Centro);
    fis.Texto("Emissão " + DataHora(HoraLocalUF(nfe, nfe.Ide.dEmi)) + " - " + "Via " +
                  (ViaConsumidor ? "Consumidor" : "Estabelecimento"),
              normal, TAlinhamento::Centro);
    fis.Linha();
    const std::string consulta = BrioNFe ? BrioNFe->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb) : std::string();
    fis.Texto("Consulte pela Chave de Acesso em " + consulta, normal, TAlinhamento::Centro);
    fis.Texto("CHAVE DE ACESSO", negrito, TAlinhamento::Centro);
    unsigned cor = 0;
    // The emission type plays no part here: any document with status 0 gets the warning in place
    // of its key, even one issued in contingency.
    const std::string chave = ChaveOuAviso(nfe, nfe.procNFe.cStat == 0, cor);
    fis.Texto(chave, negrito, TAlinhamento::Centro, true, cor);
    // The heading above already says that the document is cancelled; this line depends on the
    // component's flag, so it can be absent.
    if (NFeCancelada) fis.Texto("NF-e CANCELADA", negrito, TAlinhamento::Centro);
    // The protocol comes from the document alone; the component's ProtocoloNFe is not consulted in
    // this layout.
    r.NovaBanda()
        .Linha()
        .Texto("Consulta via leitor de QR Code", normal, TAlinhamento::Centro)
        .Imagem(report::QRCode(URLQRCode(nfe)), 137 / 3.78)
        .Texto("Protocolo de Autorização: " + nfe.procNFe.nProt + " " +
                   (nfe.procNFe.dhRecbto != 0 ? DataHora(nfe.procNFe.dhRecbto) : std::string()),
               TFonte{"Arial", 6, true}, TAlinhamento::Centro)
        .Texto(rtl::Trim(Sistema).empty() ? std::string("Projeto Brio") : Sistema, TFonte{"Arial", 6, true, true},
               TAlinhamento::Direita);
}

// The PDF filter is tested first, so a request for a file ignores the preview setting. Otherwise
// the preview replaces direct printing, and receives the printer and the number of copies.
void TBrioNFeDANFCeFortes::Executar(const report::TRelatorio& r, const TNFe& nfe, TFiltro filtro) {
    if (filtro == fiPDF) {
        // The folder is made when missing; a file that still cannot be written is reported.
        const std::string arquivo = ArquivoPDF(nfe);
        const std::string pasta = rtl::ExtractFilePath(arquivo);
        // ForceDirectories also succeeds for a folder that already exists, so no separate test is
        // needed.
        if (!pasta.empty() && !rtl::ForceDirectories(pasta))
            throw EBrioNFeException("Não foi possível criar a pasta " + pasta);
        if (!r.SalvarPDF(arquivo)) throw EBrioNFeException("Não foi possível gravar o arquivo " + arquivo);
        return;
    }
    if (MostrarPreview) {
        r.Visualizar(Impressora, NumCopias);
        return;
    }
    // A failed print is raised as an exception, since the print methods return nothing. An empty
    // printer name stands for the default one and is reported as "padrão".
    if (!r.Imprimir(Impressora, NumCopias))
        throw EBrioNFeException("Impressora não disponível: " + (Impressora.empty() ? std::string("padrão") : Impressora));
}

void TBrioNFeDANFCeFortes::ImprimirVenda(TNFe* NFe, bool resumido, TFiltro filtro) {
    // The document is settled before the report is built, so a missing component or an empty
    // collection raises before any layout work. The report is local, so nothing from one printing
    // reaches the next.
    TNFe& nfe = Documento(NFe);
    report::TRelatorio r;
    MontarVenda(r, nfe, resumido);
    Executar(r, nfe, filtro);
}

// The four variants differ only in whether the items are listed and whether the result goes to a
// PDF.
void TBrioNFeDANFCeFortes::ImprimirDANFE(TNFe* NFe) { ImprimirVenda(NFe, false, fiNenhum); }
void TBrioNFeDANFCeFortes::ImprimirDANFEResumido(TNFe* NFe) { ImprimirVenda(NFe, true, fiNenhum); }
void TBrioNFeDANFCeFortes::ImprimirDANFEPDF(TNFe* NFe) { ImprimirVenda(NFe, false, fiPDF); }
void TBrioNFeDANFCeFortes::ImprimirDANFEResumidoPDF(TNFe* NFe) { ImprimirVenda(NFe, true, fiPDF); }

// With fiNenhum the cancelled receipt goes to the preview or the printer; this path does not
// produce a PDF.
void TBrioNFeDANFCeFortes::ImprimirDANFECancelado(TNFe* NFe) {
    TNFe& nfe = Documento(NFe);
    report::TRelatorio r;
    MontarCancelamento(r, nfe);
    Executar(r, nfe, fiNenhum);
}

}  // namespace nfe
