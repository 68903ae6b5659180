/*
 * Plays a DataRegis fiscal printer at the far end of a pseudo-terminal. The handler set in the
 * constructor cuts incoming bytes into frames, checks their sum and hands the command to Responde,
 * which tries Consulta (queries) before Acao (actions that change the document and the totals). A
 * coupon moves through the state letters L, V and F and back to L, and what it did is noted in a
 * journal. Long replies leave in blocks, the next one going out when an EOT arrives. One mutex
 * guards the state shared by the handler and the public accessors.
 */
#include "sim/DataRegisSim.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <deque>
#include <mutex>

#include "ecf_drivers/BrioECFDataRegisProtocolo.h"
#include "sim/PtyPeer.h"
#include "sim/SimCampos.h"

namespace sim {

namespace dr = ecf::dataregis;

using namespace campos;

namespace {

// The printer's own framing, from its layout. A command frame: FEh, sequence, letter, the number
// of parameter bytes, the parameters and the sum modulo 256 of the letter, that number and the
// parameters. A reply block: the same with the data in place of the parameters, then SUB on the
// last block and CR.
constexpr char kINICIO = '\xFE', kEOT = '\x04', kSUB = '\x1A', kCR = '\r';

// Adds the bytes as unsigned char, because a plain char from 80h up could count as negative. For
// the command R without parameters the bytes 52h 00h give 52h.
char SomaModulo256(const std::string& b) {
    unsigned s = 0;
    for (unsigned char c : b) s += c;
    return static_cast<char>(s % 256);
}

// Tamanho is set as soon as a frame is complete, even when Valido is false, so the caller can drop
// a bad frame whole.
struct TFrameRecebido {
    size_t Tamanho = 0;  // 0: not all of it yet
    bool Valido = false;
    int Seq = 0;
    std::string Comando;  // letter and parameters
};

// Five bytes are fixed (FEh, sequence, letter, count, sum) and n parameters sit before the sum. FE
// 01 52 00 52 has n = 0, so Tamanho is 5, Comando is "R" and the sum 52h matches. The count byte
// is read only once five bytes are there.
TFrameRecebido LeFrameRecebido(const std::string& b) {
    TFrameRecebido f;
    if (b.size() < 5 || b[0] != kINICIO) return f;
    const size_t n = static_cast<unsigned char>(b[3]);
    if (b.size() < 5 + n) return f;
    f.Tamanho = 5 + n;
    f.Seq = static_cast<unsigned char>(b[1]);
    f.Comando = b.substr(2, 1) + b.substr(4, n);
    // The sum starts at the letter, so neither FEh nor the sequence number is protected by it.
    f.Valido = SomaModulo256(b.substr(2, 2 + n)) == b[4 + n];
    return f;
}

// The length goes out in one byte, so it describes the data correctly up to 255 bytes. SUB stands
// outside the sum and tells the reader that no further block is waiting.
std::string BlocoDeResposta(int seq, char letra, const std::string& dados, bool ultimo) {
    const std::string corpo = std::string(1, letra) + static_cast<char>(dados.size() % 256) + dados;
    std::string b = std::string(1, kINICIO) + static_cast<char>(seq % 256) + corpo + SomaModulo256(corpo);
    if (ultimo) b += kSUB;
    return b + kCR;
}

}  // namespace

// Owned by the simulator and held weakly by the peer's handler. The methods here take no lock
// themselves; whoever calls them must already hold M.
struct TDataRegisSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos;
    std::vector<int> Seqs;
    std::vector<std::string> Jornal;
    int Invalidos = 0, Eots = 0;
    char Estado = 'L';
    // Letter of the last refusal, K for none. It is kept until a status query reports it or
    // another command begins.
    char Erro = 'K';
    struct TItem {
        std::string Registro;
        int64_t Centavos;
        bool Cancelado = false;
    };
    // Cancelled items stay in the list, so the item numbers in the journal do not shift.
    std::vector<TItem> Itens;
    int64_t Ajuste = 0;  // negative: discount
    // Shared by coupons and non-fiscal receipts, so closing either one must set it back to zero.
    int64_t Pago = 0;
    int64_t NaoFiscal = 0;
    int Cupons = 0, Cancelamentos = 0, CRZ = 0, CRO = 1, COO = 100, CCF = 40, COOInicial = 1;
    int64_t GT = 0, VendaBruta = 0, TotCanc = 0, TotDesc = 0, TotAcr = 0;
    // Runs parallel to Cfg.Aliquotas. Vende checks the tax index against that list alone, so both
    // must grow together.
    std::vector<int64_t> TotalAliq;
    // Lets the command F cancel the coupon just closed. A new coupon or a cancellation clears it.
    bool UltimoFechado = false;
    bool Gaveta = false;
    bool Verao = false;
    // A negative hour means the system clock is used.
    int Hora = -1, Minuto = 0;
    int64_t Operador = 0;
    std::string RecusaPrefixo;
    char RecusaLetra = 'K';
    std::deque<std::string> Proximas;
    bool AckStatus = false;
    bool Mudo = false;
    bool PoucoPapel = false;
    int Ocupado = 0;
    // Dados advances this before use, so the first reply block carries 205 (CDh).
    int SeqResp = 0xcc;
    std::deque<std::string> Blocos;  // blocks waiting for an EOT

    dr::TDataRegisFamilia Familia() const { return dr::Familia(Cfg.Versao); }
    // These two families share the older query layouts. Many branches of Consulta depend on this
    // split.
    bool F0304() const { return Familia() == dr::drVersao03 || Familia() == dr::drVersao04; }

    int64_t Subtotal() const {
        int64_t t = 0;
        for (const TItem& i : Itens)
            if (!i.Cancelado) t += i.Centavos;
        return t;
    }

    // Hora and Minuto replace the time of day, while the date and the seconds still come from the
    // system clock. The formatted text must fit in 31 characters.
    std::string Data(const char* fmt) const {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        if (Hora >= 0) {
            tm.tm_hour = Hora;
            tm.tm_min = Minuto;
        }
        char buf[32];
        std::strftime(buf, sizeof buf, fmt, &tm);
        return buf;
    }

    // Reply with data: 08h CR and the first block; the others go out one per EOT.
    std::string Dados(char letra, const std::string& dados) {
        // Drops blocks of an earlier reply that were not collected, or a later EOT would send
        // stale data.
        Blocos.clear();
        // A block size of zero would keep pos from advancing and the loop would not end.
        const size_t n = std::max<size_t>(1, Cfg.TamanhoBloco);
        size_t pos = 0;
        // The body runs at least once, so empty data still yields one final block. With blocks of
        // 100, 250 bytes go out as 100, 100 and 50, and 200 bytes as two blocks with no empty one
        // after them.
        do {
            const std::string parte = dados.substr(pos, n);
            pos += n;
            // Sequence numbers go up to 250 and then restart at 1, skipping 0.
            SeqResp = SeqResp >= 250 ? 1 : SeqResp + 1;
            Blocos.push_back(BlocoDeResposta(SeqResp, letra, parte, pos >= dados.size()));
        } while (pos < dados.size());
        std::string r = std::string("\x08\r") + Blocos.front();
        Blocos.pop_front();
        return r;
    }
    // With AckStatus a success looks just like a refusal on the line, and the error letter in the
    // next status query tells them apart.
    std::string Feito() { return AckStatus ? std::string("\x06\r") : std::string("\x04\r"); }
    std::string Falha(char letra) {
        Erro = letra;
        return std::string("\x06\r");
    }

    // Reading the status changes it: one busy count is used up and the error letter falls back to
    // K. An open coupon with little paper and no error gives "VNNNNK".
    std::string Status() {
        char letra = Estado;
        if (Ocupado > 0) {
            --Ocupado;
            letra = 'X';
        }
        std::string s;
        s += letra;
        s += PoucoPapel ? 'N' : 'S';
        s += 'N';
        s += Gaveta ? 'S' : 'N';
        s += 'N';
        s += Erro;
        Erro = 'K';
        return s;
    }

    // Fixed record of 240 characters, blank where nothing is written. The fields must keep their
    // widths: in the second layout the one at 195 is 19 wide and ends just where the one at 214
    // begins.
    std::string Identificacao() {
        std::string d(240, ' ');
        if (F0304()) {
            Poe(d, 1, Pad(Cfg.Versao, 5));
            Poe(d, 7, Pad(Cfg.NumECF, 3));
            Poe(d, 14, Pad(Cfg.NumSerie, 6));
            Poe(d, 141, Pad(Cfg.CNPJ, 20));
            Poe(d, 161, Pad(Cfg.IE, 20));
        } else {
            Poe(d, 15, Pad(Cfg.NumECF, 3));
            Poe(d, 22, Zeros(Operador, 10));
            Poe(d, 32, Pad(Cfg.NumSerie, 7));
            Poe(d, 39, Pad(Cfg.Versao, 5));
            Poe(d, 195, Pad(Cfg.CNPJ, 19));
            Poe(d, 214, " " + Pad(Cfg.IE, 19));
        }
        return d;
    }

    // The totals must be taken before Itens and Ajuste are reset. With items of 1000 and Ajuste
    // -100, GT grows by 900, VendaBruta by 1000 and TotDesc by 100, since subtracting a negative
    // adds.
    void FechaCupom() {
        const int64_t total = Subtotal() + Ajuste;
        GT += total;
        VendaBruta += Subtotal();
        if (Ajuste < 0) TotDesc -= Ajuste;
        else TotAcr += Ajuste;
        ++Cupons;
        ++COO;
        ++CCF;
        Itens.clear();
        Ajuste = Pago = 0;
        Estado = 'L';
        UltimoFechado = true;
        Jornal.push_back("CUPOM FECHADO " + std::to_string(total));
    }

    // Payments add up until they cover what is due, and paying more closes the document as well. A
    // non-fiscal receipt of 500 stays open after 300 and closes after another 200. A coupon partly
    // paid stays in F, which refuses further items.
    void Paga(int64_t valor, const std::string& forma) {
        Pago += valor;
        Jornal.push_back("PAGAMENTO " + forma + " " + std::to_string(valor));
        if (Estado == 'I') {
            if (Pago >= NaoFiscal) {
                Estado = 'L';
                NaoFiscal = Pago = 0;
                ++COO;
                Jornal.push_back("NAO FISCAL FECHADO");
            }
            return;
        }
        Estado = 'F';
        if (Pago >= Subtotal() + Ajuste) FechaCupom();
    }

    // An item record: text, tax index (2), quantity (6), price (9), discount (4), [unit (2)].
    std::string Vende(char letra, const std::string& p) {
        std::string r = p;
        const bool tres = letra == 'a' || letra == 'w';
        // This family ends the record with a two-character unit, removed so that the fields below
        // can be counted from the end. A record too short for it becomes empty and fails the
        // length check instead of wrapping the subtraction.
        if (Familia() == dr::drVersao05ou06) r = r.size() >= 2 ? r.substr(0, r.size() - 2) : std::string();
        // These two letters send the price in tenths of a cent and mark it with a final A.
        if (tres) {
            if (r.empty() || r.back() != 'A') return Falha('i');
            r.pop_back();
        }
        // 36 characters of text and a tail of 21: 2 + 6 + 9 + 4. The text may be longer, which is
        // why the fields are located from the end.
        if (r.size() < 36 + 21) return Falha('i');
        const size_t n = r.size();
        const int64_t desc = Num(r.substr(n - 4)), preco = Num(r.substr(n - 13, 9)), qtd = Num(r.substr(n - 19, 6));
        const std::string aliq = r.substr(n - 21, 2);
        const int64_t ind = Num(aliq);
        if (desc < 0 || preco < 0 || qtd <= 0) return Falha('i');
        if (ind < 0 || ind >= static_cast<int64_t>(Cfg.Aliquotas.size())) return Falha('T');
        // Checked after the fields, so a malformed record answers i or T even when the state would
        // refuse the sale too.
        if (Estado != 'L' && Estado != 'V') return Falha('N');
        // Quantity is in thousandths and the discount in hundredths of a percent. 1500 at 333
        // gives 499.5, cut to 499; a discount of 1000 (10%) is 49.9, rounded to 50, leaving 449.
        // The small addition before floor keeps a product that lands a hair below a whole cent
        // from losing that cent.
        const double bruto = static_cast<double>(qtd) / 1000.0 * static_cast<double>(preco) / (tres ? 10.0 : 1.0);
        int64_t cent = static_cast<int64_t>(std::floor(bruto + 1e-6));
        const int64_t ajuste = static_cast<int64_t>(std::llround(static_cast<double>(cent) * desc / 10000.0));
        // The letters v and w turn the percentage into a surcharge; A and a take it off.
        cent += letra == 'v' || letra == 'w' ? ajuste : -ajuste;
        // There is no separate opening command: the first item accepted opens the coupon.
        if (Estado == 'L') {
            Jornal.push_back("CUPOM ABERTO");
            UltimoFechado = false;
        }
        Estado = 'V';
        // The parameters are stored as received, with unit and marker, because command b compares
        // its own parameters with them.
        Itens.push_back({p, cent});
        TotalAliq[static_cast<size_t>(ind)] += cent;
        Jornal.push_back("ITEM " + std::to_string(Itens.size()) + " " + r.substr(0, 36) + " " + std::to_string(cent));
        return Feito();
    }

    // Needs a non-empty command, which LeFrameRecebido guarantees by including the letter. Cases
    // that break out without a match end in the refusal I.
    std::string Acao(const std::string& c) {
        const char l = c[0];
        const std::string p = c.substr(1);
        switch (l) {
            case 'A':
            case 'v':
            case 'a':
            case 'w': {
                // A non-fiscal item: note, receipt 90-99, "001000", value (9), "000000".
                if (l == 'A' && p.size() >= 59 && p.compare(p.size() - 6, 6, "000000") == 0 &&
                    p.compare(p.size() - 21, 6, "001000") == 0 && (Estado == 'L' || Estado == 'I')) {
                    // Counted from the end: 2 for the receipt, 6 + 9 + 6 for the rest, 23 in all.
                    // The length check above keeps these subtractions from wrapping.
                    const int64_t cnf = Num(p.substr(p.size() - 23, 2));
                    if (cnf < 90 || cnf > 99) return Falha('g');
                    const int64_t v = Num(p.substr(p.size() - 15, 9));
                    Estado = 'I';
                    // Several items add up to one receipt, which stays open until Paga covers the
                    // sum.
                    NaoFiscal += v;
                    Jornal.push_back("NAO FISCAL " + std::to_string(cnf) + " " + std::to_string(v));
                    return Feito();
                }
                return Vende(l, p);
            }
            case 'b': {
                if (Estado != 'V') return Falha('N');
                for (size_t k = 0; k < Itens.size(); ++k) {
                    TItem& i = Itens[k];
                    // Takes the first item still valid whose record begins with the parameters.
                    // When the same article was sold twice, repeating the command cancels the
                    // second one.
                    if (!i.Cancelado && i.Registro.compare(0, p.size(), p) == 0) {
                        i.Cancelado = true;
                        TotCanc += i.Centavos;
                        Jornal.push_back("ITEM CANCELADO " + Zeros(static_cast<int64_t>(k + 1), 3));
                        return Feito();
                    }
                }
                return Falha('b');
            }
            case 'D':
            case 'c': {
                if (Estado != 'V' && Estado != 'F' && Estado != 'I') return Falha('N');
                const std::string forma = p.substr(0, 2);
                const int64_t nf = Num(forma);
                if (nf < 0 || nf >= static_cast<int64_t>(Cfg.Formas.size())) return Falha('n');
                std::string r = p;
                if (l == 'c') {
                    // Form (2), value (14), then the adjustment: 14 digits and its type letter.
                    if (r.size() < 2 + 14 + 15) return Falha('i');
                    const char tipo = r.back();
                    const int64_t aj = Num(r.substr(r.size() - 15, 14));
                    if (aj < 0) return Falha('i');
                    // Replaces any earlier adjustment instead of adding to it.
                    Ajuste = tipo == 'D' ? -aj : aj;
                    Jornal.push_back(std::string(tipo == 'D' ? "DESCONTO " : "ACRESCIMO ") + std::to_string(aj));
                    // With the adjustment cut off, the value is the last 14 characters for both
                    // commands.
                    r = r.substr(0, r.size() - 15);
                }
                const int64_t v = Num(r.size() >= 14 ? r.substr(r.size() - 14) : std::string());
                if (v < 0) return Falha('i');
                Paga(v, forma);
                return Feito();
            }
            case 'F': {
                // An open coupon is voided with its items; otherwise the last closed coupon can be
                // cancelled, and just once, because the flag is cleared below.
                if (Estado == 'V' || Estado == 'F') {
                    TotCanc += Subtotal();
                    Itens.clear();
                    Ajuste = Pago = 0;
                    ++COO;
                } else if (!UltimoFechado) {
                    return Falha('N');
                }
                UltimoFechado = false;
                Estado = 'L';
                ++Cancelamentos;
                Jornal.push_back("CUPOM CANCELADO");
                return Feito();
            }
            case 'S':
                // Footer records are 41 characters: a flag, then 40 of text. Lines whose flag is
                // not S are skipped, and a short last line is taken as it is.
                for (size_t i = 0; i + 1 <= p.size(); i += 41)
                    if (p[i] == 'S') Jornal.push_back("RODAPE " + p.substr(i + 1, 40));
                return Feito();
            case 'j':
            case 'J': {
                // The other families put two characters before the text, which are left out of the
                // journal.
                const size_t pre = F0304() ? 0 : 2;
                // The first j or J opens the report and its text is not noted; the ones after it
                // print lines.
                if (Estado == 'R') {
                    Jornal.push_back((l == 'j' ? "RG " : "CCD ") + p.substr(pre));
                    return Feito();
                }
                if (Estado != 'L') return Falha('N');
                Estado = 'R';
                ++COO;
                Jornal.push_back(l == 'j' ? "RELATORIO GERENCIAL" : "COMPROVANTE VINCULADO");
                return Feito();
            }
            case 'k':
            case 'K':
                if (Estado != 'R') return Falha('N');
                Estado = 'L';
                Jornal.push_back("RELATORIO FECHADO");
                return Feito();
            case 'N':
                Gaveta = true;
                return Feito();
            case 'G':
                // Whole commands are compared because GSN shares the letter: Consulta answers that
                // one with data and leaves state and COO alone.
                if (c == "G" || c == "GNS") {
                    if (Estado != 'L' && Estado != 'A') return Falha('N');
                    Estado = 'L';
                    ++COO;
                    Jornal.push_back("LEITURA X");
                    return Feito();
                }
                break;
            case 'H':
                if (c == "H" || c == "HN") {
                    if (Estado == 'V' || Estado == 'F') return Falha('N');
                    ++CRZ;
                    ++COO;
                    // Taken after the increment, so the new day starts at the number of the
                    // reduction itself: from COO 100 both become 101.
                    COOInicial = COO;
                    Estado = 'L';
                    Jornal.push_back("REDUCAO Z " + std::to_string(CRZ));
                    return Feito();
                }
                break;
            case 'T':
                if (c == "TD" || c == "TA") {
                    Verao = c == "TA";
                    Jornal.push_back(Verao ? "ENTRA HORARIO DE VERAO" : "SAI HORARIO DE VERAO");
                    return Feito();
                }
                break;
            case 'I':
                if (Comeca(c, "IN")) {
                    Jornal.push_back("MEMORIA FISCAL DATAS " + p.substr(1));
                    return Feito();
                }
                break;
            case 'i':
                if (Comeca(c, "iN")) {
                    Jornal.push_back("MEMORIA FISCAL REDUCOES " + p.substr(1));
                    return Feito();
                }
                break;
            case 'Z':
                if (Comeca(c, "Z01") && c.size() == 8) {
                    Cfg.Aliquotas.push_back(c.substr(3));
                    // Gives the new rate its own total, keeping the two lists the same length.
                    TotalAliq.push_back(0);
                    return Feito();
                }
                break;
            case 't':
                if (Comeca(c, "t01")) {
                    // These families send the name without a leading letter. A T is put in front
                    // so each entry has one letter before the name, which the queries strip or
                    // move.
                    if (F0304())
                        Cfg.Formas.push_back("T" + c.substr(3, 14));
                    else
                        Cfg.Formas.push_back(c.substr(3, 15));
                    return Feito();
                }
                break;
            case 'e':
                if (Comeca(c, "e01")) {
                    Cfg.Comprovantes.push_back(c.substr(3, 20));
                    return Feito();
                }
                break;
            case 's':
                if (Comeca(c, "s01")) {
                    Cfg.Unidades.push_back(c.substr(3, 2));
                    return Feito();
                }
                break;
            case 'O': {
                const int64_t v = Num(p);
                if (v < 0) return Falha('i');
                Operador = v;
                return Feito();
            }
            case 'U':
                // The length must be exactly 112. The fields then start at 2, 22, 36, 86 and 106,
                // each being the sum of the widths before it.
                if (Comeca(c, "UA") && c.size() == 2 + 20 + 14 + 50 + 20 + 6) {
                    Jornal.push_back("CHEQUE " + c.substr(2, 20) + " " + c.substr(22, 14) + " " + c.substr(36, 50) + " " +
                                     c.substr(86, 20) + " " + c.substr(106, 6));
                    return Feito();
                }
                return Falha('i');
            default: break;
        }
        return Falha('I');
    }

    // An empty result means the command is no query for this family, and Responde passes it on to
    // Acao. Real answers are not empty, since Dados puts at least the header and one block in
    // them.
    std::string Consulta(const std::string& c) {
        const bool f0304 = F0304();
        const auto fam = Familia();
        if (c == "R") return Dados('R', Status());
        if (c == "PS" || c == "PA") {
            if ((c == "PS" && fam != dr::drVersao03) || (c == "PA" && fam != dr::drVersao04)) return Falha('I');
            return Dados(c[0], Identificacao());
        }
        if (c == "l") {
            if (f0304) return Falha('I');
            return Dados('l', Identificacao());
        }
        if (c == "d") {
            std::string d;
            if (f0304)
                d = Data("%d/%m/%y %H:%M") + (Verao ? "V" : "N") + Zeros(COO, 6);
            else
                d = Data("%d/%m/%y") + (Verao ? "V" : "N") + Data("%H:%M") + Zeros(COO, 6) + Zeros(GT, 16);
            return Dados('d', d);
        }
        if (c == "C") {
            // In payment the amount still due is given under T, otherwise the item sum under S.
            // Items of 1000, a discount of 100 and 300 paid give 600.
            if (Estado == 'F') return Dados('C', "T" + Zeros(std::max<int64_t>(0, Subtotal() + Ajuste - Pago), 14) + "004");
            return Dados('C', "S" + Zeros(Subtotal(), 14) + "004");
        }
        if (c == "o" && !f0304) {
            // Positions not filled below read as zeros, so numeric fields the simulator does not
            // keep still parse as numbers.
            std::string d(50, '0');
            Poe(d, 1, Zeros(CRO, 3));
            Poe(d, 4, Zeros(CRZ, 4));
            Poe(d, 8, Zeros(CCF, 6));
            Poe(d, 38, Zeros(COOInicial, 6));
            return Dados('o', d);
        }
        if (c == "gSN" && f0304) {
            std::string d(210, '0');
            Poe(d, 8, Zeros(Operador, 6));
            Poe(d, 88, Zeros(CRZ, 6));
            Poe(d, 94, Zeros(COOInicial, 6));
            Poe(d, 118, Zeros(GT, 16));
            Poe(d, 150, Zeros(VendaBruta, 14));
            Poe(d, 164, Zeros(TotCanc, 14));
            Poe(d, 178, Zeros(TotAcr, 14));
            Poe(d, 192, Zeros(TotDesc, 14));
            return Dados('g', d);
        }
        if (c == "V" && !f0304) {
            std::string d(132, '0');
            Poe(d, 33, Zeros(VendaBruta, 16));
            Poe(d, 49, Zeros(TotCanc, 14));
            Poe(d, 63, Zeros(TotAcr, 14));
            Poe(d, 77, Zeros(TotDesc, 14));
            return Dados('V', d);
        }
        if (c == "Q" && f0304) {
            std::string d = Zeros(static_cast<int64_t>(Cfg.Aliquotas.size()), 2);
            for (const std::string& a : Cfg.Aliquotas) d += Pad(a, 5);
            return Dados('Q', d);
        }
        if (c == "p" && !f0304) {
            std::string d;
            // Each rate takes 19 characters: its letter, 4 of rate and a total of 14. A further 14
            // zeros close the list.
            for (size_t i = 0; i < Cfg.Aliquotas.size(); ++i)
                d += Cfg.Aliquotas[i].substr(0, 1) + Pad(Cfg.Aliquotas[i].substr(1), 4) + Zeros(TotalAliq[i], 14);
            return Dados('p', d + std::string(14, '0'));
        }
        if (c == "GSN") {
            std::string d = Pad("LEITURA X " + Data("%d/%m/%y"), 229);
            // Follows a header padded to 229 characters, with 33 for each rate: 5 + 14 + 14
            // blanks.
            for (size_t i = 0; i < Cfg.Aliquotas.size(); ++i)
                d += Pad(Cfg.Aliquotas[i], 5) + Zeros(TotalAliq[i], 14) + std::string(14, ' ');
            return Dados('G', d);
        }
        if (c == "f" && f0304) {
            std::string d;
            // Sends all 32 slots, blank when unused, with a line break after each group of eight.
            // Payment forms are numbered from 0, matching the index that commands D and c use.
            for (size_t i = 0; i < 32; ++i) {
                std::string reg(30, ' ');
                if (i < Cfg.Formas.size()) {
                    Poe(reg, 1, Zeros(static_cast<int64_t>(i), 2));
                    Poe(reg, 3, Pad(Cfg.Formas[i].substr(1), 14));
                    Poe(reg, 18, Zeros(0, 13));
                }
                d += reg;
                if (i % 8 == 7) d += "\n";
            }
            return Dados('f', d);
        }
        if (c == "L" && !f0304) {
            std::string d;
            for (const std::string& f : Cfg.Formas) d += Pad(f.substr(1), 14) + f.substr(0, 1) + Zeros(0, 14) + "\n";
            return Dados('L', d);
        }
        if (c == "q" && !f0304) {
            std::string d;
            for (const std::string& s : Cfg.Comprovantes) d += Pad(s, 20) + "0000";
            return Dados('q', d);
        }
        if (c == "W" && !f0304) {
            std::string d;
            for (const std::string& s : Cfg.Totalizadores) d += Pad(s, 12) + Zeros(0, 14) + "0000";
            return Dados('W', d);
        }
        if (c == "m" && fam == dr::drVersao05ou06) {
            std::string d;
            // Units are numbered from 1, unlike the payment forms.
            for (size_t i = 0; i < Cfg.Unidades.size(); ++i) d += Zeros(static_cast<int64_t>(i + 1), 2) + Pad(Cfg.Unidades[i], 2);
            return Dados('m', d);
        }
        if (Comeca(c, "IS") && !f0304) {
            Jornal.push_back("MEMORIA FISCAL SERIAL " + c.substr(2));
            return Dados('I', "LEITURA DA MEMORIA FISCAL\nREDUCAO 0001\nREDUCAO 0002");
        }
        return {};
    }

    // The reply to one command; empty: none.
    std::string Responde(const std::string& c) {
        // The order matters: silence wins over a prepared answer, and that over a refusal. In
        // these three cases the command does not reach Consulta or Acao, so the document stays as
        // it was. Status queries use up prepared answers too.
        if (Mudo) return {};
        if (!Proximas.empty()) {
            const std::string r = Proximas.front();
            Proximas.pop_front();
            return r;
        }
        // Status queries are exempt, so the letter of the refusal can still be read. The refusal
        // serves once.
        if (c != "R" && !RecusaPrefixo.empty() && Comeca(c, RecusaPrefixo.c_str())) {
            RecusaPrefixo.clear();
            return Falha(RecusaLetra);
        }
        // A status query must not clear the letter, as reporting it is its job.
        if (c != "R") Erro = 'K';
        // Queries go first because some share a letter with an action, such as IS with IN.
        const std::string r = Consulta(c);
        if (!r.empty()) return r;
        return Acao(c);
    }
};

TDataRegisSim::TDataRegisSim(TPtyPeer& peer) : TDataRegisSim(peer, TConfig{}) {}

TDataRegisSim::TDataRegisSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    FState->Estado = FState->Cfg.Estado;
    // One zero total for each configured rate, so that Vende can index it from the first sale.
    FState->TotalAliq.assign(FState->Cfg.Aliquotas.size(), 0);
    // The peer may keep the handler after the simulator is gone. A weak reference then makes it do
    // nothing, while lock() keeps the state alive during a run already started.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto s = fraco.lock();
        if (!s) return;
        std::lock_guard<std::mutex> lk(s->M);
        while (!pendente.empty()) {
            // Outside a frame an EOT asks for the next block and is counted even if none is
            // waiting. Other bytes are dropped one at a time until a frame start turns up.
            if (pendente[0] != kINICIO) {
                if (pendente[0] == kEOT) {
                    ++s->Eots;
                    if (!s->Blocos.empty()) {
                        p.Send(s->Blocos.front());
                        s->Blocos.pop_front();
                    }
                }
                pendente.erase(0, 1);
                continue;
            }
            const TFrameRecebido f = LeFrameRecebido(pendente);
            // The bytes stay in pendente, and parsing resumes from the frame start once more
            // arrive.
            if (f.Tamanho == 0) return;
            pendente.erase(0, f.Tamanho);
            // A frame with a wrong sum gets no answer and is not listed among the commands, just
            // counted.
            if (!f.Valido) {
                ++s->Invalidos;
                continue;
            }
            // Recorded before the reply is worked out, so commands met with silence or a refusal
            // are listed too.
            s->Comandos.push_back(f.Comando);
            s->Seqs.push_back(f.Seq);
            const std::string r = s->Responde(f.Comando);
            if (!r.empty()) p.Send(r, 5);
        }
    });
}

TDataRegisSim::~TDataRegisSim() = default;

// Declares a guard that lasts to the end of the method, so the copies returned are made under the
// lock. The mutex is not recursive: a method using this must not call another one that does.
#define DR_LOCK std::lock_guard<std::mutex> lk(FState->M)

std::vector<std::string> TDataRegisSim::Comandos() const { DR_LOCK; return FState->Comandos; }
std::vector<int> TDataRegisSim::Sequencias() const { DR_LOCK; return FState->Seqs; }
std::vector<std::string> TDataRegisSim::ComandosSemConsulta() const {
    DR_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (c != "R") r.push_back(c);
    return r;
}
std::vector<std::string> TDataRegisSim::Jornal() const { DR_LOCK; return FState->Jornal; }
// Both lists are cleared together because they pair up by index. The journal, the counters and the
// document remain.
void TDataRegisSim::LimpaRegistro() {
    DR_LOCK;
    FState->Comandos.clear();
    FState->Seqs.clear();
}
int TDataRegisSim::FramesInvalidos() const { DR_LOCK; return FState->Invalidos; }
int TDataRegisSim::Confirmacoes() const { DR_LOCK; return FState->Eots; }
char TDataRegisSim::Estado() const { DR_LOCK; return FState->Estado; }
// Sets the letter without any check, and items or payments already held are left as they are.
void TDataRegisSim::SetEstado(char letra) { DR_LOCK; FState->Estado = letra; }
int64_t TDataRegisSim::SubtotalCentavos() const { DR_LOCK; return FState->Subtotal(); }
int TDataRegisSim::Cupons() const { DR_LOCK; return FState->Cupons; }
int TDataRegisSim::Cancelamentos() const { DR_LOCK; return FState->Cancelamentos; }
bool TDataRegisSim::GavetaAberta() const { DR_LOCK; return FState->Gaveta; }
bool TDataRegisSim::HorarioVerao() const { DR_LOCK; return FState->Verao; }
// A negative hour goes back to the system clock.
void TDataRegisSim::SetHora(int hora, int minuto) { DR_LOCK; FState->Hora = hora; FState->Minuto = minuto; }
void TDataRegisSim::SetHorarioVerao(bool v) { DR_LOCK; FState->Verao = v; }
// Replaces a refusal still pending; an empty prefix cancels it.
void TDataRegisSim::Recusa(const std::string& Prefixo, char Letra) {
    DR_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaLetra = Letra;
}
// Answers queue up and are used in order, one for each command.
void TDataRegisSim::ProximaResposta(const std::string& bytes) {
    DR_LOCK;
    FState->Proximas.push_back(bytes);
}
void TDataRegisSim::SetAckStatus(bool v) { DR_LOCK; FState->AckStatus = v; }
void TDataRegisSim::SetMudo(bool mudo) { DR_LOCK; FState->Mudo = mudo; }
void TDataRegisSim::SetPoucoPapel(bool pouco) { DR_LOCK; FState->PoucoPapel = pouco; }
// The number of status queries that will report X before the real state shows again.
void TDataRegisSim::SetOcupado(int n) { DR_LOCK; FState->Ocupado = n; }

}  // namespace sim
