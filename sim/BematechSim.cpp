/*
 * Plays a fiscal printer at the other end of a pseudo-terminal. The handler set on the peer cuts
 * the incoming bytes into frames, checks their sum, runs the command and sends back an acknowledge
 * byte with data and status. One State holds the open document, the day's totals and the running
 * counters; handler and public methods share it under the mutex M. Executa changes that state,
 * with Item and Registrador as its helpers for sales and register reads. Contadores and
 * RestauraContadores carry the counters over as one line of text, and further setters force
 * statuses, silence or other acknowledge bytes.
 */
#include "sim/BematechSim.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <mutex>
#include <sstream>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

constexpr char kSTX = '\x02';

// Decimal digits as packed BCD (an odd count gets a leading zero).
std::string BCD(std::string digits) {
    // "123" becomes "0123" and then the two bytes 01h 23h.
    if (digits.size() % 2) digits.insert(digits.begin(), '0');
    std::string r;
    for (size_t i = 0; i < digits.size(); i += 2)
        r += static_cast<char>(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
    return r;
}

// Gives exactly `width` digits: the sign is dropped, short numbers get zeros in front, and long
// ones keep their low digits. Num(-7, 3) is "007" and Num(12345, 4) is "2345".
std::string Num(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s.substr(s.size() - static_cast<size_t>(width));
}

// Reads n digits from position `de`. A range past the end or a character that is no digit gives
// -1, which cannot be a real value here, so callers check for a negative result instead of
// checking lengths first. "0150" read whole gives 150.
int64_t Digitos(const std::string& s, size_t de, size_t n) {
    if (de + n > s.size()) return -1;
    int64_t v = 0;
    for (size_t i = de; i < de + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Cuts or pads with spaces to exactly n bytes, as fixed-width reply fields need.
std::string Texto(const std::string& s, size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

// Local date or time; the result with its end mark has to fit the 32 bytes of the buffer.
std::string Hoje(const char* formato) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, formato, &tm);
    return buf;
}

// ST1 bits.
constexpr int kCupomAberto = 0x02;
// Reported for a command or register this printer does not have.
constexpr int kInexistente = 0x04;
// Joined to the status while PoucoPapel is on, unless a forced status replaces it.
constexpr int kPoucoPapel = 0x40;
// ST2 bit 0: not executed.
constexpr int kNaoExecutado = 0x01;

}  // namespace

// Everything the simulated printer remembers. Amounts are whole centavos. The methods take no lock
// themselves: whoever calls them holds M.
struct TBematechSim::State {
    TConfig Cfg;
    mutable std::mutex M;
    // Commands accepted by the frame check, without their prefix byte; the status poll 13h is left
    // out.
    std::vector<std::string> Comandos;
    // Complete frames as they came, including those refused or left unanswered.
    std::vector<std::string> Frames;
    bool Cupom = false;
    bool Pagamento = false;
    int ItensCupom = 0;
    // One value per item of the open document. A cancelled item stays as 0, so the numbers of the
    // items after it do not shift.
    std::vector<int64_t> ValoresItens;
    // Negative for a discount, positive for a surcharge; a new adjustment replaces the one before.
    int64_t Ajuste = 0;
    int64_t Pago = 0;
    // Number of the last document issued, so the first one after a fresh start is 101.
    int COO = 100;
    int Reducoes = 0;
    int LeiturasX = 0;
    bool Relatorio = false;
    bool Vinculado = false;
    bool NaoFiscal = false;
    bool Verao = false;
    // Set by a Z; until ComecaDia clears it, new coupons and a second Z are refused.
    bool ReducaoHoje = false;
    int64_t GT = 0;
    int64_t Sangrias = 0;
    int64_t Troco = 0;
    int64_t GTUltimaZ = 0;
    int COOUltimaZ = 0;
    std::string Relatorios[30] = {"GERAL"};
    int64_t TotalAliquota[16] = {};
    bool Variavel = false;  // the reply being built has its status first
    // The movement day as ddmmyy. Empty means that no document has opened it yet, "000000" that a
    // Z has closed it.
    std::string Movimento;
    bool Forcado = false;
    int F1 = 0, F2 = 0, F3 = 0;
    // The byte that opens a reply. 6 lets the command run; a negative value sends nothing, and
    // another value is sent alone without running the command.
    int Ack = 6;
    bool SemResposta = false;
    bool PoucoPapel = false;
    bool ItemArredondado = true;
    std::string EstacaoCheque = std::string(1, '\0');
    // Frames still to be handled before Ack changes to AckApos; -1 means that no change is
    // pending.
    int SilencioApos = -1;
    int AckApos = -1;
    std::function<void(const TDocumento&)> Diario;
    std::string DiaReducao;  // ddmmyy of the last Z
    int GNF = 0, CCF = 0, GRG = 0;  // non-fiscal documents, fiscal coupons, management reports
    int64_t Suprimentos = 0;
    int64_t Recebimentos = 0;  // the day's total of the programmed receipt 01, "RECEBIMENTO"
    int ContaRecebimentos = 0;
    int COOInicial = 0;           // the day's first document; 0 before it
    // The day's totals of the payment forms: what each took in, the change given back out of the
    // first (cash), the withdrawals paid out of theirs.
    int64_t TotalForma[20] = {};
    bool Retirada = false;  // the non-fiscal document open is a withdrawal
    std::string HoraReducao;      // hhmmss of the last Z
    std::string MovimentoReducao;  // ddmmyy, the day the last Z closed
    // The last Z's data as they stood when it was made.
    struct TUltimaZ {
        int GNF = 0, CCF = 0, GRG = 0, ContaRecebimentos = 0;
        int64_t Sangrias = 0, Suprimentos = 0, Recebimentos = 0;
        int64_t Aliquotas[16] = {};
    } UltimaZ;

    // The day's first document opens the movement day.
    void AbreMovimento() {
        // After a Z the day reads "000000", which is not empty, so a report printed later does not
        // reopen it.
        if (Movimento.empty() && !ReducaoHoje) Movimento = Hoje("%d%m%y");
    }
    // A new calendar day: the printer is free and the day's totals start at zero.
    void ComecaDia() {
        ReducaoHoje = false;
        Movimento.clear();
        // Only the day's figures return to zero; COO, GT, Reducoes and the document counters run
        // on.
        Sangrias = Suprimentos = Recebimentos = Troco = 0;
        ContaRecebimentos = 0;
        COOInicial = 0;
        for (int64_t& t : TotalAliquota) t = 0;
        for (int64_t& t : TotalForma) t = 0;
    }
    static std::string Valor(int64_t centavos) {
        std::string s = std::to_string(centavos / 100) + "," + Num(centavos % 100, 2);
        return centavos < 0 ? "-" + s : s;
    }
    // The journal's line of a document just finished.
    void Registra(int tipo, const std::string& texto) {
        if (!Diario) return;
        TDocumento d;
        d.COO = COO;
        // A document belongs to the Z that will close its day. After four Z reports a coupon
        // carries 5, and the Z that closes it, counted before it is registered, carries 5 as well.
        d.CRZ = tipo == TipoReducaoZ ? Reducoes : Reducoes + 1;
        d.Tipo = tipo;
        // Falls back to the calendar day when the movement has not begun or is already closed.
        const std::string dia = Movimento.size() == 6 && Movimento != "000000" ? Movimento : Hoje("%d%m%y");
        // "050324" becomes "05032024".
        d.Data = dia.substr(0, 4) + "20" + dia.substr(4);
        d.Texto = "COO:" + Num(COO, 6) + " " + texto;
        Diario(d);
    }

    // Closing a document clears neither items nor adjustment, so the total can still be read until
    // the next document opens.
    int64_t Total() const {
        int64_t t = Ajuste;
        for (int64_t v : ValoresItens) t += v;
        return t;
    }

    // Data length of a register, for the registers this printer knows or refuses.
    static size_t Tamanho(int r) {
        // Gives the length of the zero-filled replies in Registrador, so that a refused register
        // still returns a block of its expected size. A number not listed counts as 2 bytes.
        switch (r) {
        case 0: return 15;
        case 2: return 33;
        case 13: return 186;
        case 16: case 29: case 70: return 2;
        case 17: case 20: case 21: case 28: case 65: case 74: case 75: case 76: case 254: return 1;
        case 32: return 1925;
        case 33: return 1550;
        case 34: return 600;
        case 40: case 42: case 43: case 44: case 58: return 20;
        case 48: case 51: return 570;
        case 49: return 620;
        case 50: return 780;
        case 60: return 42;
        case 61: return 6;
        case 62: case 63: return 10;
        case 3: case 68: return 9;
        case 4: case 5: case 22: case 30: case 66: case 77: case 78: case 79: case 80: case 81: case 82: return 7;
        case 6: case 7: case 27: case 31: case 41: case 54: case 55: case 56: case 67: case 253: return 3;
        case 23: case 26: case 64: case 72: return 6;
        case 24: case 73: return 18;
        case 25: return 171;
        case 47: return 60;
        default: return 2;
        }
    }

    // Partial totals: the rates' totals at 7k, then the fixed positions; the receipts last.
    std::string Parciais() const {
        const size_t n = Cfg.FS ? 436 : 219;
        std::string t(n, '\0');
        // Fourteen digits pack into 7 bytes, so the third rate's total starts at byte 14. There
        // may be no more rates than the 16 places of TotalAliquota.
        for (size_t k = 0; k < Cfg.Aliquotas.size(); ++k) t.replace(7 * k, 7, BCD(Num(TotalAliquota[k], 14)));
        const size_t sangria = Cfg.FS ? 392 : 196;
        t.replace(sangria, 7, BCD(Num(Sangrias, 14)));
        t.replace(sangria + 7, 7, BCD(Num(Suprimentos, 14)));
        return t;
    }

    // The reply to one command: data and status (st1, st2, error word).
    std::string Executa(const std::string& c, int& st1, int& st2, int& st3) {
        // Adds to the status bits instead of replacing them. The error number is reported only by
        // models with Cfg.FS; the others show just the two status bytes.
        auto erro = [&](int e, int s1 = 0, int s2 = kNaoExecutado) {
            st1 |= s1;
            st2 |= s2;
            if (Cfg.FS) st3 = e;
        };
        // Shows the unknown-command bit alone, with the not-executed bit left clear.
        auto inexistente = [&] { erro(1, kInexistente, 0); };
        // Refuses a document while a coupon is open.
        auto cupomAberto = [&] {
            if (Cupom) erro(7, kCupomAberto);
            return Cupom;
        };
        const char cmd = c.empty() ? '\0' : c[0];
        // The offsets in the cases below count from the byte after the command.
        const std::string p = c.size() > 1 ? c.substr(1) : std::string();
        switch (cmd) {
        // The status poll carries no data; the handler adds the open-coupon bit to its answer.
        case '\x13': return {};
        case '#': {
            // Taken as unsigned, because register numbers reach 254 and a signed char would turn
            // them negative.
            const int r = p.empty() ? 0 : static_cast<unsigned char>(p[0]);
            return Registrador(r, st1, st2, st3);
        }
        // Opens a coupon: refused while one is open or after the day's Z, otherwise the previous
        // coupon's items, adjustment and payments are dropped and both COO and CCF advance.
        case '\0':
            if (cupomAberto()) return {};
            if (ReducaoHoje) {
                erro(63);
                return {};
            }
            Cupom = true;
            Pagamento = false;
            ItensCupom = 0;
            ValoresItens.clear();
            Ajuste = Pago = 0;
            ++COO;
            ++CCF;
            if (Movimento.empty()) Movimento = Hoje("%d%m%y");
            return {};
        case '?': {  // rate 2, price 9, qty 7, discount 10, surcharge 10, "01", 20 zeros, unit 2, code NUL desc NUL
            const int64_t preco = Digitos(p, 2, 9), qtd = Digitos(p, 11, 7), des = Digitos(p, 18, 10),
                          acr = Digitos(p, 28, 10);
            if (preco < 0 || qtd < 0 || des < 0 || acr < 0) {
                erro(4, 0, 0x80);
                return {};
            }
            // Price and quantity have three decimals each, so dividing by 10000 leaves centavos:
            // 1500 * 2000 gives 300. The remainder is cut off, then discount and surcharge are
            // applied.
            return Item(p.substr(0, 2), preco * qtd / 10000 - des + acr, st1, st2, st3);
        }
        case '\x0a': {  // item with its tax data: code 14, EAN 13, desc 120, rate 2, unit 2, qty 7, price 8
            const int64_t qtd = Digitos(p, 151, 7), preco = Digitos(p, 158, 8);
            // The digits may be read before the length is checked, since Digitos answers -1 when
            // the text is too short.
            if (p.size() != 522 || qtd < 0 || preco < 0) {
                erro(3, 1, 0);
                return {};
            }
            // Adding 5000 rounds to the nearest centavo: 1990 * 1255 is 2497450, which gives 250
            // where cutting would give 249.
            return Item(p.substr(147, 2), (preco * qtd + 5000) / 10000, st1, st2, st3);
        }
        case '\x09':
        case '8': {  // code 13, desc 29, rate 2, qty 4|7, price 8, discount 4|8
            // The layout is recognised by what follows the 44 fixed characters. Quantity, price
            // and discount take 4+8+4 = 16, 7+8+4 = 19, 4+8+8 = 20 or 7+8+8 = 23 characters; the
            // check below refuses other lengths.
            const size_t resto = p.size() < 44 ? 0 : p.size() - 44;
            const size_t nq = (resto == 19 || resto == 23) ? 7 : 4;
            const size_t nd = (resto == 20 || resto == 23) ? 8 : 4;
            const int64_t qtd = Digitos(p, 44, nq), preco = Digitos(p, 44 + nq, 8), des = Digitos(p, 52 + nq, nd);
            if (resto != nq + 8 + nd || qtd < 0 || preco < 0 || des < 0) {
                erro(3, 1, 0);
                return {};
            }
            // Brings both forms to three decimals. Command 8 sends the price that way, the other
            // with two; a four-digit quantity is in whole units. Price 250 and quantity 2 become
            // 2500 * 2000 / 10000 = 500 centavos.
            const int64_t unit1000 = cmd == '8' ? preco : preco * 10, qtd1000 = nq == 7 ? qtd : qtd * 1000;
            int64_t valor = unit1000 * qtd1000 / 10000;
            // Four digits are a percentage with two decimals, so 1000 takes 50 off 500; eight
            // digits are an amount in centavos.
            valor -= nd == 4 ? valor * des / 10000 : des;
            return Item(p.substr(42, 2), valor, st1, st2, st3);
        }
        case '9':  // cheque: value 14, payee 45, place 27, date 8, 13 position bytes, note up to 120
            // 107 is the sum of the fixed fields and 227 adds the longest note. The cheque is only
            // checked, nothing of it is kept.
            if (p.size() < 107 || p.size() > 227 || Digitos(p, 0, 14) < 0 || Digitos(p, 86, 8) < 0) erro(3, 1, 0);
            return {};
        case '>':
            // With ItemArredondado off, an 'I' matches none of the tests further down and ends as
            // an unknown command.
            if (!p.empty() && p[0] == 'I' && ItemArredondado) {  // code 14, rate 2, unit 2, qty 7, price 8, ...
                const int64_t qtd = Digitos(p, 19, 7), preco = Digitos(p, 26, 8);
                if (qtd < 0 || preco < 0) {
                    erro(4, 0, 0x80);
                    return {};
                }
                return Item(p.substr(14, 2), (preco * qtd + 5000) / 10000, st1, st2, st3);
            }
            if (!p.empty() && (p[0] == '3' || p[0] == '4' || p[0] == '@')) return {};
            if (!p.empty() && p[0] == '0') return EstacaoCheque;  // the cheque station's state
            if (p.size() == 12 && p.substr(0, 2) == "_C") return {};   // CEST of an item
            if (!p.empty() && p[0] == '1') return {};
            if (!p.empty() && p[0] == 'E') {
                // The text has no fixed length, so its status goes out in front and 03h marks the
                // end.
                Variavel = true;
                return "MFD " + p.substr(1) + "\n\x03";
            }
            if (!p.empty() && p[0] == '7') {  // data of the last Z: GT at digits 3-20, last COO at 569-574
                // Built as 616 digits and packed into 308 bytes at the end. Offsets start at 0, so
                // digit 3 is offset 2.
                std::string d(616, '0');
                d.replace(2, 18, Num(GTUltimaZ, 18));
                d.replace(568, 6, Num(COOUltimaZ, 6));
                return BCD(d);
            }
            inexistente();
            return {};
        case ' ': {
            const int64_t v = Digitos(p, 1, 14);
            if (!Cupom || ItensCupom == 0) {
                erro(Cupom ? 17 : 8);
                return {};
            }
            if (v < 0 || p.empty() || (p[0] != 'a' && p[0] != 'd')) {
                erro(4, 0, 0x80);
                return {};
            }
            Ajuste = p[0] == 'd' ? -v : v;
            // The one step that opens the payment phase. It is needed even with an adjustment of
            // zero: without it payments and closing are refused, and after it no more items are
            // taken.
            Pagamento = true;
            return {};
        }
        case 'H': {
            const int64_t v = Digitos(p, 2, 14), forma = Digitos(p, 0, 2);
            const bool formaValida = v >= 0 && forma >= 1 && forma <= 20;
            if (NaoFiscal) {
                Pago += v;
                // A withdrawal is paid out of the form's total. Retirada is set by the item with
                // code 29, so that item has to come before the payment.
                if (formaValida) TotalForma[forma - 1] += Retirada ? -v : v;
                return {};
            }
            if (!Cupom || !Pagamento) {
                erro(Cupom ? 23 : 8);
                return {};
            }
            // In a coupon the form must be one already programmed.
            if (v < 0 || forma < 1 || forma > static_cast<int64_t>(Cfg.Formas.size())) {
                erro(20);
                return {};
            }
            Pago += v;
            // Forms above 20 can pay a coupon but have no day total.
            if (formaValida) TotalForma[forma - 1] += v;
            return {};
        }
        case '"':
            if (NaoFiscal) {
                NaoFiscal = false;
                Registra(TipoOutro, "COMPROVANTE NAO FISCAL TOTAL R$ " + Valor(Total()));
                return {};
            }
            // A coupon closes only when its payments reach the total.
            if (!Cupom || !Pagamento || Pago < Total()) {
                erro(Cupom ? 38 : 8);
                return {};
            }
            Cupom = Pagamento = false;
            GT += Total();
            Troco += Pago - Total();
            // Change is given in cash, the first form. A total of 1850 paid with 2000 in cash
            // leaves 2000 - 150 = 1850 in TotalForma[0] and adds 150 to Troco.
            TotalForma[0] -= Pago - Total();
            Registra(TipoCupom, "CUPOM FISCAL ITENS:" + std::to_string(ItensCupom) + " TOTAL R$ " + Valor(Total()) +
                                    " PAGO R$ " + Valor(Pago));
            return {};
        case '\x0e':
            // GT needs no correction, because a coupon adds to it only on closing. With no coupon
            // open the command succeeds and writes no journal line.
            if (Cupom) Registra(TipoCupom, "CUPOM FISCAL CANCELADO TOTAL R$ " + Valor(Total()));
            Cupom = Pagamento = false;
            return {};
        case '\x1f': {
            const int64_t n = Digitos(p, 0, 4);
            // Items are numbered from 1. One whose value is already 0 is refused, so an item
            // cannot be cancelled twice.
            if (!Cupom || n < 1 || n > static_cast<int64_t>(ValoresItens.size()) ||
                ValoresItens[static_cast<size_t>(n - 1)] == 0) {
                erro(Cupom ? 115 : 8);
                return {};
            }
            ValoresItens[static_cast<size_t>(n - 1)] = 0;
            return {};
        }
        case '\x06':
            if (cupomAberto()) return {};
            ++LeiturasX;
            ++COO;
            AbreMovimento();
            Registra(TipoLeituraX, "LEITURA X GT R$ " + Valor(GT));
            return {};
        case '\x05':
            if (cupomAberto()) return {};
            if (ReducaoHoje) {
                erro(63);
                return {};
            }
            // Both counters advance before they are copied, so COOUltimaZ is the number of the Z
            // report itself.
            ++Reducoes;
            ++COO;
            GTUltimaZ = GT;
            COOUltimaZ = COO;
            ReducaoHoje = true;
            // Registered while Movimento still names the day being closed; after the reset below,
            // the journal line would carry the calendar day.
            Registra(TipoReducaoZ, "REDUCAO Z CRZ:" + Num(Reducoes, 4) + " GT R$ " + Valor(GT));
            DiaReducao = Hoje("%d%m%y");
            HoraReducao = Hoje("%H%M%S");
            // A Z on a day without movement closes the day it is made on.
            MovimentoReducao = Movimento.size() == 6 && Movimento != "000000" ? Movimento : DiaReducao;
            // The day's figures are copied here because ComecaDia may clear them a few lines
            // below, while command X must still report them.
            UltimaZ.GNF = GNF;
            UltimaZ.CCF = CCF;
            UltimaZ.GRG = GRG;
            UltimaZ.ContaRecebimentos = ContaRecebimentos;
            UltimaZ.Sangrias = Sangrias;
            UltimaZ.Suprimentos = Suprimentos;
            UltimaZ.Recebimentos = Recebimentos;
            std::copy(std::begin(TotalAliquota), std::end(TotalAliquota), std::begin(UltimaZ.Aliquotas));
            Movimento = "000000";
            COOInicial = 0;
            // A Z that closed an earlier day leaves today's movement free to begin.
            if (MovimentoReducao != DiaReducao) ComecaDia();
            return {};
        case '\x14':
            if (cupomAberto()) return {};
            // The command comes again for further text of the same report, and only its first use
            // counts as a new document.
            if (!Relatorio) {
                ++COO;
                ++GNF;
                ++GRG;
                AbreMovimento();
            }
            Relatorio = true;
            return {};
        case '\x15':
            if (!Relatorio && !Vinculado) {
                erro(101);
                return {};
            }
            // One command closes both kinds; the journal names the management report if both are
            // open.
            Registra(TipoOutro, Relatorio ? "RELATORIO GERENCIAL" : "COMPROVANTE DE CREDITO OU DEBITO");
            Relatorio = Vinculado = false;
            return {};
        case 'S':
            if (cupomAberto()) return {};
            Relatorio = true;
            return {};
        case 'B':
            Vinculado = true;
            return {};
        case 'C':
            if (!Vinculado) erro(101);
            return {};
        case 'M':
            // Neither a coupon nor another non-fiscal document may be open.
            if (Cupom || NaoFiscal) {
                erro(33);
                return {};
            }
            NaoFiscal = true;
            Retirada = false;
            ItensCupom = 0;
            ValoresItens.clear();
            Ajuste = Pago = 0;
            ++COO;
            ++GNF;
            AbreMovimento();
            return {};
        case 'N': {
            const int64_t v = Digitos(p, 2, 14);
            if (!NaoFiscal || v < 0) {
                erro(NaoFiscal ? 4 : 30);
                return {};
            }
            ++ItensCupom;
            ValoresItens.push_back(v);
            // The item's code decides which day total takes the value: 29 is a withdrawal, 30 a
            // supply and 01 the programmed receipt, which is also counted. Other codes only add to
            // the document.
            const std::string codigo = p.substr(0, 2);
            if (codigo == "29") {
                Sangrias += v;
                Retirada = true;
            }
            if (codigo == "30") Suprimentos += v;
            if (codigo == "01") {
                Recebimentos += v;
                ++ContaRecebimentos;
            }
            return {};
        }
        case 'O': {
            const int64_t v = Digitos(p, 1, 14);
            if (!NaoFiscal || v < 0) {
                erro(NaoFiscal ? 4 : 30);
                return {};
            }
            // 'd' takes the amount off the document; another letter adds it.
            Ajuste = p[0] == 'd' ? -v : v;
            return {};
        }
        case 'Q':
            if (!NaoFiscal) {
                erro(30);
                return {};
            }
            NaoFiscal = false;
            Registra(TipoOutro, "COMPROVANTE NAO FISCAL TOTAL R$ " + Valor(Total()));
            return {};
        case '\x19':
            if (Cfg.FS) {
                inexistente();
                return {};
            }
            ++COO;
            return {};
        case ']':
        case 'r':
            if (!Cupom) erro(8);
            return {};
        case '\x12':
            // Each call switches summer time on or off; there is no parameter for the wanted
            // state.
            Verao = !Verao;
            return {};
        case '\'':
            // Only reported back through register 28: how an item is rounded depends on the
            // command that sells it.
            Cfg.Arredonda = !p.empty() && p[0] == '\x01';
            return {};
        case '|':
            if (Cfg.FS) inexistente();
            return {};
        case '\x1a': {
            std::string d;
            // Sixteen places of four digits after the count byte, 33 bytes in all; unused places
            // read 0000.
            for (size_t i = 0; i < 16; ++i) d += Num(i < Cfg.Aliquotas.size() ? Cfg.Aliquotas[i] : 0, 4);
            return std::string(1, static_cast<char>(Cfg.Aliquotas.size())) + BCD(d);
        }
        case '\x1e': return BCD(Num(COO, 6));
        case 'G': {  // programs a payment form; answers its index in the low nibbles
            const std::string nome = p.substr(0, 16);
            size_t i = 0;
            while (i < Cfg.Formas.size() && Texto(Cfg.Formas[i], 16) != nome) ++i;
            // A name already programmed, compared at its full 16 characters, answers with its
            // existing number instead of being added twice.
            if (i == Cfg.Formas.size()) Cfg.Formas.push_back(nome);
            const std::string n = Num(static_cast<int64_t>(i + 1), 2);
            // Number 3 is written "03" and sent as 30h 33h.
            return std::string(1, static_cast<char>(0x30 | (n[0] - '0'))) + static_cast<char>(0x30 | (n[1] - '0'));
        }
        case 'R': {
            const int64_t n = Digitos(p, 0, 2);
            if (!Cfg.FS || n < 1 || n > 30) {
                erro(105);
                return {};
            }
            Relatorios[static_cast<size_t>(n - 1)] = p.substr(2, 17);
            return {};
        }
        case '(': return {};
        case 'X': {  // data of the last Z on MFD printers: 1242 digits
            // Built as digits and packed into 621 bytes. The day's figures come from UltimaZ, so
            // sales made after the Z do not alter them.
            std::string d(1242, '0');
            d.replace(2, 4, "0001");
            d.replace(6, 4, Num(Reducoes, 4));
            d.replace(10, 6, Num(COOUltimaZ, 6));
            d.replace(16, 6, Num(UltimaZ.GNF, 6));
            d.replace(22, 6, Num(UltimaZ.CCF, 6));
            d.replace(28, 6, Num(UltimaZ.GRG, 6));
            d.replace(48, 4, Num(UltimaZ.ContaRecebimentos, 4));
            d.replace(300, 18, Num(GTUltimaZ, 18));
            // Fourteen digits per rate from offset 318, so the second rate starts at 332.
            for (size_t k = 0; k < 16; ++k) d.replace(318 + 14 * k, 14, Num(UltimaZ.Aliquotas[k], 14));
            d.replace(710, 14, Num(UltimaZ.Recebimentos, 14));
            d.replace(1102, 14, Num(UltimaZ.Sangrias, 14));
            d.replace(1116, 14, Num(UltimaZ.Suprimentos, 14));
            // Zeros until a Z has been made.
            d.replace(1236, 6, Reducoes && MovimentoReducao.size() == 6 ? MovimentoReducao : "000000");
            return BCD(d);
        }
        case '\x08':  // fiscal memory: printed, or as text with "r"/"R"
            // A closing r or R asks for text on the line: no paper document, so no COO and no
            // journal line.
            if (!p.empty() && (p.back() == 'r' || p.back() == 'R')) {
                Variavel = true;
                return "MEMORIA FISCAL\n" + p.substr(0, 12) + "\n\x03";
            }
            // Printed, it is a document of its own, with its COO, the range asked in its journal line.
            if (cupomAberto()) return {};
            ++COO;
            Registra(TipoOutro, "LEITURA DA MEMORIA FISCAL " + p.substr(0, 12));
            return {};
        case 'W':
            if (!Cfg.FS) {
                // The refusal still carries 436 zero bytes, the same length as the real answer.
                inexistente();
                return std::string(436, '\0');
            }
            return Parciais();
        case '\x1b': return Parciais();
        case '\x1d': return BCD(Num(Total(), 14));
        case '\x17': return std::string(1, '\0');
        case 'E': Variavel = true; return "\nLEITURA X\nCOO: " + Num(COO, 6) + "\n\x03";
        case 'F': case 'f': case '\x16': return {};
        default: inexistente(); return {};
        }
    }

    // Common end of the sale commands, which have already worked out the value. It needs an open
    // coupon that has not reached payment; otherwise nothing is added and the error tells the two
    // cases apart, 169 in payment and 8 with no coupon.
    std::string Item(const std::string& aliquota, int64_t valor, int& st1, int& st2, int& st3) {
        if (!Cupom || Pagamento) {
            st2 |= kNaoExecutado;
            if (Cfg.FS) st3 = Cupom ? 169 : 8;
            return {};
        }
        (void)st1;
        ++ItensCupom;
        ValoresItens.push_back(valor);
        // "02" is the second rate. Letters land far outside the range, "FF" giving 22 * 10 + 22 =
        // 242, so such an item counts in the coupon but in no rate total.
        const int pos = (aliquota[0] - '0') * 10 + (aliquota.size() > 1 ? aliquota[1] - '0' : 0);
        if (pos >= 1 && pos <= 16) TotalAliquota[static_cast<size_t>(pos - 1)] += valor;
        return {};
    }

    // The first switch serves all models, the second only those with Cfg.FS. A register found in
    // neither ends at the bottom as unknown, with zero bytes of the length from Tamanho.
    std::string Registrador(int r, int& st1, int& st2, int& st3) {
        const size_t n = Tamanho(r);
        switch (r) {
        case 0: return Texto(Cfg.NumSerie, 15);
        case 1: return BCD(Cfg.Versao.substr(Cfg.Versao.size() - 4));
        case 3: return BCD(Num(GT, 18));
        case 11: return BCD("0001");
        case 4: case 5: case 30: return BCD(Num(0, 14));
        case 9: return BCD(Num(Reducoes, 4));
        case 7: return BCD(Num(GNF, 6));
        case 8: return BCD(Num(0, 6));
        case 10: return BCD("0001");
        case 14: return BCD("0007");
        case 15: return BCD("0003");
        case 22: return BCD(Num(Pago, 14));
        case 26:  // the last Z's date and time
            // Six digits of date and six of time, or zeros before the first Z.
            return BCD(Reducoes && DiaReducao.size() == 6 ? DiaReducao + (HoraReducao.size() == 6 ? HoraReducao : "000000")
                                                          : std::string(12, '0'));
        case 33: {  // 50 records: counter (2 BCD), total with 4 decimals (10 BCD), name (19); one programmed
            std::string d;
            // Each record takes 2 + 10 + 19 = 31 bytes, which makes 1550 for the fifty. The total
            // is multiplied by 100 to turn centavos into four decimals.
            for (size_t a = 0; a < 50; ++a)
                d += BCD(Num(a == 0 ? ContaRecebimentos : 0, 4)) + BCD(Num(a == 0 ? Recebimentos * 100 : 0, 20)) +
                     Texto(a == 0 ? "RECEBIMENTO" : "", 19);
            return d;
        }
        case 12: return BCD(Num(ItensCupom, 4));
        case 17: {
            int f = 0;
            // The two coupon phases exclude each other: 01h while items are sold, 02h once payment
            // has begun.
            if (Cupom) f |= Pagamento ? 0x02 : 0x01;
            if (ReducaoHoje) f |= 0x08;
            if (Verao) f |= 0x04;
            return std::string(1, static_cast<char>(f));
        }
        case 23: return BCD(Hoje("%d%m%y%H%M%S"));
        case 27: return BCD(Movimento.empty() ? "000000" : Movimento);
        case 28: return std::string(1, Cfg.Arredonda ? '\x01' : '\0');
        case 29: {
            int b1 = 0;
            // Rates count from the high bit down: with four of them the last one is 80h >> 3 =
            // 10h.
            if (!Cfg.Aliquotas.empty()) b1 = 0x80 >> (Cfg.Aliquotas.size() - 1);  // the last rate is ISS
            return std::string(1, static_cast<char>(b1)) + std::string(1, '\0');
        }
        case 32: {  // ESC: payment forms at 16i-14, 16 bytes each, then totals
            std::string d(1925, '\0');
            for (size_t i = 1; i <= Cfg.Formas.size() && i <= 50; ++i)
                d.replace(16 * i - 15, 16, Texto(Cfg.Formas[i - 1], 16));
            // The first total starts at byte 833. Withdrawals can push a form below zero; packed
            // digits have no sign, so that is shown as zero.
            for (size_t i = 1; i <= 20; ++i)  // the forms' day totals, 4 decimals
                d.replace(10 * i + 823, 10, BCD(Num(std::max<int64_t>(TotalForma[i - 1], 0) * 100, 20)));
            d.replace(1343, 10, BCD(Num(Troco * 100, 20)));  // change of the day, 4 decimals
            return d;
        }
        default: break;
        }
        if (Cfg.FS) {
            switch (r) {
            case 40: return Texto(Cfg.NumSerie, 20);
            // Two before the day's first document, which the driver takes as that plus 2; none yet
            // today: zero, and the driver goes by the last Z's COO.
            case 72: return BCD(Num(COOInicial > 2 ? COOInicial - 2 : 0, 12));
            case 55: return BCD(Num(CCF, 6));
            case 54: return BCD(Num(GRG, 6));
            case 52: case 53: case 56: case 59: case 76: return std::string(n, '\0');
            case 47: return std::string(60, '\0');
            case 51: {  // 30 records: counter (2 BCD), name (17)
                std::string d;
                // Two counter bytes and a 17-byte name make 19 per record, 570 in all. Names set
                // by command R appear here.
                for (size_t i = 0; i < 30; ++i) d += BCD(Num(i == 0 ? 5 : 0, 4)) + Texto(Relatorios[i], 17);
                return d;
            }
            case 41: return BCD(Cfg.Versao);
            case 60: return Texto(std::string("BEMATECH       ") + (Cfg.Termica ? "MP-4000 TH FI " : "MP-25 FI "), 42);
            case 65:
                return std::string(1, static_cast<char>((NaoFiscal ? 0x01 : 0) | (Relatorio ? 0x02 : 0) |
                                                        (Vinculado ? 0x04 : 0)));
            case 49: {  // payment forms: 20 names of 16, their day's totals (7 BCD), the linked-receipt flags
                std::string d;
                for (size_t i = 0; i < 20; ++i) d += Texto(i < Cfg.Formas.size() ? Cfg.Formas[i] : "", 16);
                for (size_t i = 0; i < 20; ++i) d += BCD(Num(std::max<int64_t>(TotalForma[i], 0), 14));
                // Names take 320 bytes and totals 140; the gap up to 600 is filled with zeros so
                // that the twenty flags end the reply at 620.
                d.resize(600, '\0');
                for (size_t i = 0; i < 20; ++i) d += i == 1 ? 'U' : ' ';
                return d;
            }
            default: break;
            }
        }
        st1 |= kInexistente;
        if (Cfg.FS) st3 = 1;
        (void)st2;
        return std::string(n, '\0');
    }
};

TBematechSim::TBematechSim(TPtyPeer& peer) : TBematechSim(peer, TConfig{}) {}

TBematechSim::TBematechSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    FState->Movimento = FState->Cfg.Movimento;
    // The handler keeps its own share of the state, so the peer can go on answering after this
    // object is destroyed.
    std::shared_ptr<State> st = FState;
    peer.SetHandler([st](TPtyPeer& p, std::string& pendente) {
        std::lock_guard<std::mutex> lock(st->M);
        // One read may bring several frames or only part of one: whole frames are handled in turn
        // and an unfinished one waits in `pendente` for the next call.
        while (true) {
            const size_t stx = pendente.find(kSTX);
            if (stx == std::string::npos) {
                pendente.clear();
                return;
            }
            // Bytes in front of the start mark are noise and are dropped.
            pendente.erase(0, stx);
            if (pendente.size() < 3) return;
            // The length comes low byte first and covers command and sum: 05h 01h means 5 + 256 =
            // 261 bytes.
            const size_t n = static_cast<unsigned char>(pendente[1]) + 256u * static_cast<unsigned char>(pendente[2]);
            if (pendente.size() < 3 + n) return;
            const std::string frame = pendente.substr(0, 3 + n);
            pendente.erase(0, 3 + n);
            st->Frames.push_back(frame);
            // Tested before counting down: with 2, two frames still get the old answer and the
            // third gets the new one. The counter then rests at -1 and Ack keeps its new value.
            if (st->SilencioApos == 0) st->Ack = st->AckApos;
            if (st->SilencioApos >= 0) --st->SilencioApos;
            if (st->Ack < 0) continue;
            if (st->Ack != 6) {
                p.Send(std::string(1, static_cast<char>(st->Ack)));
                continue;
            }
            const std::string corpo = n >= 2 ? frame.substr(3, n - 2) : std::string();
            unsigned soma = 0;
            for (unsigned char c : corpo) soma += c;
            // The sum of the body follows it, low byte first: 1Bh 06h is followed by 21h 00h.
            const bool somaOk = n >= 3 && static_cast<unsigned char>(frame[3 + n - 2]) == (soma & 0xFF) &&
                                static_cast<unsigned char>(frame[3 + n - 1]) == ((soma >> 8) & 0xFF);
            // 1Bh opens commands on every model, 1Ch only on those with Cfg.FS.
            const bool prefixoOk = !corpo.empty() && (corpo[0] == '\x1c' ? st->Cfg.FS : corpo[0] == '\x1b');
            if (!somaOk || !prefixoOk) {
                p.Send("\x15");
                continue;
            }
            // A lone 1B is the ESC partial-totals command, sent without a prefix.
            const std::string cmd = corpo.size() == 1 ? corpo : corpo.substr(1);
            if (cmd != "\x13") st->Comandos.push_back(cmd);
            // The command is acknowledged and logged but not run, so the state stays as it was.
            if (st->SemResposta) {
                p.Send("\x06");
                continue;
            }
            int st1 = 0, st2 = 0, st3 = 0;
            const int cooAntes = st->COO;
            std::string dados = st->Executa(cmd, st1, st2, st3);
            // The day's first document (the Z closes the day, it opens none).
            if (st->COO != cooAntes && st->COOInicial == 0 && !st->ReducaoHoje) st->COOInicial = cooAntes + 1;
            // Shown only in answer to the poll; other replies carry this bit when a command is
            // refused because of the open coupon.
            if (st->Cupom && cmd == "\x13") st1 |= kCupomAberto;
            if (st->PoucoPapel) st1 |= kPoucoPapel;
            // The command has already run with all its effects: only the status sent back is
            // replaced, and for this one reply.
            if (st->Forcado) {
                st->Forcado = false;
                st1 = st->F1;
                st2 = st->F2;
                st3 = st->F3;
            }
            std::string status = std::string(1, static_cast<char>(st1)) + static_cast<char>(st2);
            if (st->Cfg.FS) status += std::string(1, static_cast<char>(st3 & 0xFF)) + static_cast<char>(st3 >> 8);
            // Data usually comes before the status. Text of open length goes after it, and the
            // mark is cleared at once so the next reply has the usual order.
            const std::string resp = "\x06" + (st->Variavel ? status + dados : dados + status);
            st->Variavel = false;
            p.Send(resp);
        }
    });
}

TBematechSim::~TBematechSim() = default;

// Each getter returns a copy taken under the lock, so the caller can use it while the handler goes
// on working.
#define SIM_GET(tipo, nome, expr)                     \
    tipo TBematechSim::nome() const {                 \
        std::lock_guard<std::mutex> lock(FState->M);  \
        return expr;                                  \
    }
SIM_GET(std::vector<std::string>, Comandos, FState->Comandos)
SIM_GET(std::vector<std::string>, Frames, FState->Frames)
SIM_GET(bool, CupomAberto, FState->Cupom)
SIM_GET(int, Itens, FState->ItensCupom)
SIM_GET(int64_t, TotalCentavos, FState->Total())
SIM_GET(int64_t, PagoCentavos, FState->Pago)
SIM_GET(int, CupomCOO, FState->COO)
SIM_GET(int, Reducoes, FState->Reducoes)
SIM_GET(int, LeiturasX, FState->LeiturasX)
SIM_GET(bool, RelatorioAberto, FState->Relatorio)
SIM_GET(bool, VinculadoAberto, FState->Vinculado)
SIM_GET(bool, NaoFiscalAberto, FState->NaoFiscal)
SIM_GET(bool, HorarioVerao, FState->Verao)
#undef SIM_GET

void TBematechSim::LimpaRegistro() {
    // Clears only the two logs; documents and counters stay.
    std::lock_guard<std::mutex> lock(FState->M);
    FState->Comandos.clear();
    FState->Frames.clear();
}

void TBematechSim::SetDiario(std::function<void(const TDocumento&)> diario) {
    // The function is called with M held, so it must not call methods of this simulator that lock
    // it again.
    std::lock_guard<std::mutex> lock(FState->M);
    FState->Diario = std::move(diario);
}

// Writes the counters separated by spaces, in the order RestauraContadores reads them; a change
// here has to be made there too. Configuration, programmed forms and an open document are not
// included.
std::string TBematechSim::Contadores() const {
    std::lock_guard<std::mutex> lock(FState->M);
    const State& e = *FState;
    std::ostringstream o;
    // An empty text is written as "-": the reader skips blanks, so a missing word would shift all
    // the values after it.
    const auto texto = [](const std::string& t) { return t.empty() ? std::string("-") : t; };
    o << e.COO << ' ' << e.Reducoes << ' ' << e.LeiturasX << ' ' << e.GT << ' ' << e.GTUltimaZ << ' ' << e.COOUltimaZ
      << ' ' << e.Sangrias << ' ' << e.Troco << ' ' << (e.ReducaoHoje ? 1 : 0) << ' ' << texto(e.DiaReducao) << ' '
      << texto(e.Movimento) << ' ' << e.GNF << ' ' << e.CCF << ' ' << e.GRG;
    for (int64_t t : e.TotalAliquota) o << ' ' << t;
    o << ' ' << e.Suprimentos << ' ' << e.Recebimentos << ' ' << e.ContaRecebimentos << ' ' << e.COOInicial << ' '
      << texto(e.HoraReducao) << ' ' << texto(e.MovimentoReducao);
    const State::TUltimaZ& z = e.UltimaZ;
    o << ' ' << z.GNF << ' ' << z.CCF << ' ' << z.GRG << ' ' << z.ContaRecebimentos << ' ' << z.Sangrias << ' '
      << z.Suprimentos << ' ' << z.Recebimentos;
    for (int64_t t : z.Aliquotas) o << ' ' << t;
    for (int64_t t : e.TotalForma) o << ' ' << t;
    return o.str();
}

// Reads the line in the order it was written. If the line ends early, the numbers after that point
// keep their present values.
void TBematechSim::RestauraContadores(const std::string& linha) {
    std::lock_guard<std::mutex> lock(FState->M);
    State& e = *FState;
    std::istringstream i(linha);
    int hoje = 0;
    std::string dia, movimento;
    i >> e.COO >> e.Reducoes >> e.LeiturasX >> e.GT >> e.GTUltimaZ >> e.COOUltimaZ >> e.Sangrias >> e.Troco >> hoje >>
        dia >> movimento >> e.GNF >> e.CCF >> e.GRG;
    for (int64_t& t : e.TotalAliquota) i >> t;
    std::string hora, movimentoZ;
    State::TUltimaZ& z = e.UltimaZ;
    i >> e.Suprimentos >> e.Recebimentos >> e.ContaRecebimentos >> e.COOInicial >> hora >> movimentoZ >> z.GNF >>
        z.CCF >> z.GRG >> z.ContaRecebimentos >> z.Sangrias >> z.Suprimentos >> z.Recebimentos;
    for (int64_t& t : z.Aliquotas) i >> t;
    for (int64_t& t : e.TotalForma) i >> t;
    const auto texto = [](const std::string& t) { return t == "-" ? std::string() : t; };
    e.ReducaoHoje = hoje != 0;
    e.DiaReducao = texto(dia);
    e.Movimento = texto(movimento);
    e.HoraReducao = texto(hora);
    e.MovimentoReducao = texto(movimentoZ);
    // The Z was made on an earlier day, so the block it left is lifted and the totals start again.
    if (e.ReducaoHoje && e.DiaReducao != Hoje("%d%m%y")) e.ComecaDia();
}

// Applies to the next command that gets a full reply, polls included.
void TBematechSim::ProximoStatus(int st1, int st2, int st3) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->Forcado = true;
    FState->F1 = st1;
    FState->F2 = st2;
    FState->F3 = st3;
}

// Holds for all later frames until it is set again: 6 is normal, a negative value is silence.
void TBematechSim::SetAck(int byte) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->Ack = byte;
}

void TBematechSim::SetSemResposta(bool mudo) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->SemResposta = mudo;
}

// Silence is the acknowledge value -1, taken up after the given number of frames.
void TBematechSim::SetSilencioApos(int frames) { SetAckApos(frames, -1); }

void TBematechSim::SetAckApos(int frames, int byte) {
    std::lock_guard<std::mutex> lock(FState->M);
    // 0 changes the very next frame; a negative count cancels a pending change but does not
    // restore an Ack already replaced.
    FState->SilencioApos = frames;
    FState->AckApos = byte;
}

void TBematechSim::SetEstacaoCheque(const std::string& dados) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->EstacaoCheque = dados;
}

void TBematechSim::SetItemArredondado(bool conhece) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->ItemArredondado = conhece;
}

void TBematechSim::SetPoucoPapel(bool pouco) {
    std::lock_guard<std::mutex> lock(FState->M);
    FState->PoucoPapel = pouco;
}

}  // namespace sim
