/*
 * Plays the printer's end of a byte-stream dialogue: a handler installed on the peer cuts commands
 * out of the incoming bytes, runs each through a small state machine and sends back the reply.
 * Framing and length checks are done before State::Responde, which sees bare command bytes, opcode
 * first, and returns the bytes to send or an empty string for silence. The mode letter decides
 * which commands are accepted, and a refusal is a single code byte. The handler and the public
 * methods share one State under its mutex, so a caller can read totals or plant faults between
 * commands.
 */
#include "sim/SchalterSim.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "ecf_drivers/BrioECFSchalterProtocolo.h"
#include "sim/EnvioEmPedacos.h"
#include "sim/PtyPeer.h"

namespace sim {

namespace {

using Relogio = std::chrono::steady_clock;

std::string Z(int64_t v, int n) { return ecf::schalter::Zeros(v, n); }

// The printer's own framing, from its layout: ESC "f", the bytes, and a check byte that makes the
// byte sum of the whole frame a multiple of 256.
constexpr char kESC = 0x1B, kEOT = 0x04;

unsigned SomaDosBytes(const std::string& b) {
    unsigned s = 0;
    for (unsigned char c : b) s += c;
    return s;
}

std::string Enquadra(const std::string& dados) {
    std::string f = std::string{kESC, 'f'} + dados;
    // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. For the single
    // data byte 12h the sum is 27 + 102 + 18 = 147, so the check byte is 109.
    f += static_cast<char>((256 - SomaDosBytes(f) % 256) % 256);
    return f;
}

// The bytes of a command frame ESC "f" bytes check; empty when its check byte is wrong.
std::string BytesDoFrame(const std::string& frame) {
    if (frame.size() < 3 || frame[0] != kESC || frame[1] != 'f' || SomaDosBytes(frame) % 256 != 0) return {};
    // Three bytes fall away: ESC, "f" and the check byte.
    return frame.substr(2, frame.size() - 3);
}
// Also cuts: text longer than n loses its tail, which keeps the fields after it at their fixed
// offsets.
std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
// Unlike Pad this does not cut, so a value wider than n lengthens the reply.
std::string PadL(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }
// Hundredths as the printer writes them: "15.000,00", right-aligned.
std::string Dinheiro(int64_t c, size_t n) {
    const bool neg = c < 0;
    if (neg) c = -c;
    std::string i = std::to_string(c / 100);
    // Working from the right keeps the positions still to come valid after each insertion:
    // "1234567" becomes "1234.567" at p = 4, then "1.234.567" at p = 1.
    for (int p = static_cast<int>(i.size()) - 3; p > 0; p -= 3) i.insert(static_cast<size_t>(p), ".");
    return PadL((neg ? "-" : "") + i + "," + Z(c % 100, 2), n);
}
// Skips leading blanks, but any other non-digit, or a blank after a digit, makes the whole field
// 0: " 12" gives 12, "1 2" and "-1" give 0. Callers cannot tell a malformed field from a real
// zero, so a bad index selects entry 0.
int64_t Num(const std::string& s) {
    int64_t v = 0;
    bool algum = false;
    for (char c : s) {
        if (c == ' ' && !algum) continue;
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
        algum = true;
    }
    return v;
}
// "1.234,56" or "00001,5" as a double.
double Decimal(const std::string& s) {
    std::string t;
    for (char c : s)
        if (c != '.' && c != ' ') t += c == ',' ? '.' : c;
    // stod throws on text without a leading number; it counts as zero here, so the exception does
    // not leave the peer's handler.
    try {
        return t.empty() ? 0 : std::stod(t);
    } catch (...) {
        return 0;
    }
}
// Decides two things: which commands ComandosSemConsulta leaves out and, through ImprimeComando,
// which ones do not start the printing time.
bool Consulta(unsigned char b) {
    return b == 0xDF || b == 0xE0 || b == 0xE1 || b == 0xE2 || b == 0xE3 || b == 0xE4 || b == 0xE5 || b == 0xE7 ||
           b == 0xE8 || b == 0x12;
}
bool ImprimeComando(unsigned char b) { return !Consulta(b) && b != 0xFA && b != 0x22 && b != 0x23 && b != 0x24; }
// The length of a command by its first byte; 0 when unknown.
size_t Tamanho(unsigned char b) {
    // Counts the opcode but not ESC, "f" or the check byte. The fixed offsets in Responde rely on
    // these lengths: D0h reads its rate code at 110 and 111, the last two of its 112 bytes. An
    // opcode missing here is dropped by the handler and does not reach Responde.
    switch (b) {
    case 0xDF: case 0xE0: case 0xE4: case 0xE8: case 0xFA:
    case 0xE1: case 0xE2: case 0xE3: case 0xE5: case 0xE7: return 3;
    case 0x12: case 0x01: case 0xD1: case 0xDD: return 2;
    case 0x05: return 32;
    case 0xD0: return 112;
    case 0xD6: return 90;
    case 0xD3: return 78;
    case 0xD4: return 35;
    case 0xD9: return 38;
    case 0xD5: return 26;
    case 0x06: case 0xC7: return 11;
    case 0x07: return 15;
    case 0x10: case 0x14: case 0x13: return 9;
    case 0xDE: return 18;
    case 0xEC: return 4;
    case 0x15: return 22;
    case 0x16: return 14;
    case 0x22: return 8;
    case 0x24: return 23;
    case 0x23: return 50;
    default: return 0;
    }
}

}  // namespace

// Its own methods do not lock: whoever calls them must already hold M. The mutex is not recursive,
// so they must not call the public methods of TSchalterSim either.
struct TSchalterSim::State {
    std::mutex M;
    // Live data, not just the starting values: commands change COO, CRZ, GrandeTotal and the three
    // tables in place.
    TConfig Cfg;
    std::vector<std::string> Comandos;
    char Modo = 'L';
    // "1" once a coupon is opened, "0" when DDh turns it into a non-fiscal receipt, "2" again on
    // closing or cancelling. Contadores uses it to choose the number it reports.
    char Doc = '2';
    bool Pouco = false, Gaveta = false;
    // Hundredths. UltimoCupom holds the total of the last closed coupon as long as C7h may still
    // cancel it, and is 0 afterwards.
    int64_t Sub = 0, Pago = 0, UltimoCupom = 0;
    // Itens, ComDesconto and AliquotaItem run in parallel: Vende appends to all three and opening
    // a coupon clears all three. A cancelled item stays as -1 so that the numbers of later items
    // do not shift.
    std::vector<int64_t> Itens;
    std::vector<bool> ComDesconto;
    std::vector<int> AliquotaItem;
    std::map<int, int64_t> PorAliquota;  // index (16-18: F, I, N)
    std::map<int, int64_t> PorForma;
    int64_t Bruta = 0, Desc = 0, Acres = 0, Cancel = 0;
    std::string Consumidor;
    struct TPendente {
        std::string Forma;
        int64_t Valor = 0;
        int COO = 0;
    };
    std::map<int, TPendente> Pendentes;
    // Faults.
    std::string RecusaPrefixo;
    int RecusaCodigo = 0;
    bool Mudo = false, CheckErrado = false;
    std::string SilenciarApos;
    int Impressao = 0;
    Relogio::time_point ImprimindoAte{};
    size_t Pedaco = 0;
    int Intervalo = 0;
    std::string Proxima;
    // Kept apart from Proxima so that an empty planted reply still counts, as silence for one
    // command.
    bool TemProxima = false;
    std::string Leitura;

    // Decides which sale command is accepted (D0h or D6h), where the special rate codes begin and
    // whether a payment names its form. "3.10" is new; exactly 3, or text that is no number, is
    // old.
    bool Novo() const {
        std::string v = Cfg.Versao;
        for (char& c : v)
            if (c == ',') c = '.';
        try {
            return std::stod(v) > 3;
        } catch (...) {
            return false;
        }
    }
    static std::string Cod(int c) { return std::string(1, static_cast<char>(c)); }
    std::string Frame(const std::string& dados) {
        std::string f = Enquadra(dados);
        if (CheckErrado) {
            CheckErrado = false;
            // Spoiled after the check byte was computed, so the frame's sum is off by one.
            // One-byte replies do not pass through here and leave the fault armed.
            f.back() = static_cast<char>(f.back() + 1);
        }
        return f;
    }
    int IndiceAliquota(const std::string& a) const {
        const int n = static_cast<int>(Num(a));
        // Brings both firmware ranges to the keys 16-18 of PorAliquota: new codes 16-18 stay as
        // they are, old codes 12-14 shift, so 13 gives 16 + 13 - 12 = 17. This comes before the
        // table lookup, so a table entry in that range is not consulted. An unknown code gives -1.
        if (n >= (Novo() ? 16 : 12) && n <= (Novo() ? 18 : 14)) return 16 + n - (Novo() ? 16 : 12);
        return Cfg.Aliquotas.count(n) ? n : -1;
    }
    void Vende(int64_t total, int aliq) {
        Itens.push_back(total);
        ComDesconto.push_back(false);
        AliquotaItem.push_back(aliq);
        PorAliquota[aliq] += total;
        Sub += total;
        Bruta += total;
    }
    void FimDia() {
        // The grand total lives in Cfg and runs on across days.
        Bruta = Desc = Acres = Cancel = 0;
        PorAliquota.clear();
        PorForma.clear();
    }

    std::string Contadores() const {
        const std::string& dh = Cfg.DataHora;  // "dd/mm/yy hh:nn:ss"
        // While free, the number reported is that of the next document: COO 122 gives 000123.
        // Opening a coupon raises COO to 123 and sets Doc to "1", so the reply still says 000123.
        // DataHora is cut at fixed offsets and must keep its "dd/mm/yy hh:nn:ss" shape, since
        // substr throws when an offset lies past the end.
        std::string r = Cod(0xE0) + Pad(Cfg.NumECF, 4) + Doc + Z(Doc == '2' ? Cfg.COO + 1 : Cfg.COO, 6) + "  " +
                        dh.substr(9, 2) + dh.substr(12, 2) + dh.substr(15, 2) + dh.substr(0, 8) + Dinheiro(Sub, 21) +
                        "   " + Dinheiro(Cfg.GrandeTotal, 18);
        return r;
    }
    std::string DadosX() const {
        // The Z number is that of the reduction still to come: CRZ 41 gives 0042. The method is
        // const, so rates without sales are tested with count and at instead of operator[], which
        // would insert.
        std::string r = Cod(0x12) + Z(Cfg.CRZ + 1, 4) + Cfg.DataMovimento + Pad(Cfg.CRO, 4) + Z(Cfg.COO, 6) +
                        std::string(12, ' ') + Dinheiro(Cancel, 21) + Dinheiro(Desc, 21) + Dinheiro(Acres, 21) +
                        Dinheiro(Bruta, 21) + Dinheiro(PorAliquota.count(16) ? PorAliquota.at(16) : 0, 18) +
                        Dinheiro(PorAliquota.count(17) ? PorAliquota.at(17) : 0, 18) +
                        Dinheiro(PorAliquota.count(18) ? PorAliquota.at(18) : 0, 18);
        return Pad(r, 746);
    }

    // The bytes to send for one command; empty: silence.
    std::string Responde(const std::string& cmd) {
        // Recorded before any check, so refused commands and status queries left unanswered are in
        // the journal too.
        Comandos.push_back(cmd);
        const unsigned char b = static_cast<unsigned char>(cmd[0]);
        if (b == 0xDF && Relogio::now() < ImprimindoAte) return {};
        // Works once, and before the switch, so the refused command changes no totals and starts
        // no printing time.
        if (!RecusaPrefixo.empty() && cmd.rfind(RecusaPrefixo, 0) == 0) {
            RecusaPrefixo.clear();
            return Cod(RecusaCodigo);
        }
        // Goes by the opcode alone: a command that the mode refuses further down starts the
        // printing time as well.
        if (ImprimeComando(b) && Impressao > 0) ImprimindoAte = Relogio::now() + std::chrono::milliseconds(Impressao);
        const std::string ok(1, '\0');
        switch (b) {
        // The last byte is a set of flags: 02h low paper, 08h drawer, so both together give 0Ah.
        case 0xDF: return Frame(Cod(0xDF) + Cod(Cfg.Usuario) + " " + Modo + Cod((Pouco ? 0x02 : 0) | (Gaveta ? 0x08 : 0)));
        case 0xE0: return Frame(Contadores());
        case 0xE4: return Frame(Cod(0xE4) + std::string(27, ' ') + Pad(Cfg.Versao, 4) + " " + Pad(Cfg.NumSerie, 10) +
                                std::string(7, ' '));
        case 0xE5:
            return Frame(Pad(Cod(0xE5) + std::string(147, ' ') + Pad(Cfg.Loja, 4) + std::string(6, ' ') +
                                 Pad(Cfg.CNPJ, 18) + " " + Pad(Cfg.IE, 15),
                             266));
        case 0x12: return Frame(DadosX());
        case 0xE1: {
            const int n = static_cast<int>(Num(cmd.substr(1, 2)));
            const auto it = Cfg.Aliquotas.find(n);
            const int v = it == Cfg.Aliquotas.end() ? 0 : it->second.first;
            const bool iss = it != Cfg.Aliquotas.end() && it->second.second;
            // A rate of 1800 reads "T18,00"; an index not in the table reads "T00,00". operator[]
            // adds a zero entry for an unsold rate, which the other reports show just like a
            // missing one.
            return Frame(Cod(0xE1) + (iss ? "S" : "T") + Z(v / 100, 2) + "," + Z(v % 100, 2) + " " +
                         Dinheiro(PorAliquota[n], 16) + std::string(15, ' '));
        }
        case 0xE2: {
            const int n = static_cast<int>(Num(cmd.substr(1, 2)));
            const auto it = Cfg.Formas.find(n);
            const bool ativa = it != Cfg.Formas.end();
            return Frame(Cod(0xE2) + (ativa ? "S" : "N") + (ativa && it->second.second ? "S" : "N") +
                         Pad(ativa ? it->second.first : "", 20) + " " + Dinheiro(PorForma[n], 20) + " ");
        }
        case 0xE3: {
            const int n = static_cast<int>(Num(cmd.substr(1, 2)));
            const auto it = Cfg.Comprovantes.find(n);
            const bool ativo = it != Cfg.Comprovantes.end();
            // The 3 and the 1250 are constants for any active slot; no command changes them.
            std::string r = Cod(0xE3) + (ativo ? "S" : "N") + Pad(ativo ? it->second.Nome : "", 20) + "     " +
                            (ativo && it->second.Vinculado ? "S" : "N") + Pad(ativo ? it->second.Forma : "", 2) + " " +
                            Z(ativo ? 3 : 0, 6) + std::string(8, ' ') + Dinheiro(ativo ? 1250 : 0, 18);
            return Frame(Pad(r, 122));
        }
        case 0xE7: {
            const int n = static_cast<int>(Num(cmd.substr(1, 2)));
            const auto it = Pendentes.find(n);
            if (it == Pendentes.end()) return Frame(Pad(Cod(0xE7) + "N", 65));
            return Frame(Pad(Cod(0xE7) + "S" + it->second.Forma + " " + Dinheiro(it->second.Valor, 20) + " " +
                                 Dinheiro(0, 20) + " " + Z(it->second.COO, 6),
                             65));
        }
        // Cancelled items are counted too, and the count outlasts the coupon because the list is
        // emptied at the next opening.
        case 0xE8: return Frame(Cod(0xE8) + "  " + Z(static_cast<int64_t>(Itens.size()), 3));
        case 'n': return ok;
        case 0x01:
            if (Modo == 'q') return Cod(108);
            if (Modo == 's') return Cod(114);
            if (Modo != 'L') return Cod(65);
            Modo = 'A';
            Doc = '1';
            // The number is taken on opening, so a coupon cancelled later has still used it up.
            ++Cfg.COO;
            Sub = Pago = 0;
            Itens.clear();
            ComDesconto.clear();
            AliquotaItem.clear();
            return ok;
        case 0x05:
            if (Modo != 'A' && Modo != 'Z') return Cod(69);
            Consumidor = cmd.substr(3);
            return ok;
        case 0xD0: {
            if (Modo == '{') return Cod(87);
            if (Modo != 'A' || !Novo()) return Cod(69);
            const int aliq = IndiceAliquota(cmd.substr(110, 2));
            if (aliq < 0) return Cod(92);
            const double qtd = Decimal(cmd.substr(81, 7));
            const int dec = cmd[100] - '0';
            const double preco = static_cast<double>(Num(cmd.substr(101, 9))) / std::pow(10.0, dec);
            // A quantity of "00001,5" and price digits 000001250 with 2 decimals give 1.5 x 12.50
            // x 100 = 1875 hundredths. Rounding, not truncating, keeps binary fractions from
            // losing a cent.
            Vende(std::llround(qtd * preco * 100), aliq);
            return ok;
        }
        case 0xD6:
            // In a non-fiscal receipt the command just adds a value to the subtotal: no item is
            // stored and the day's totals stay as they were. In a coupon it is the old firmware's
            // sale and brings the finished total, with no quantity to multiply.
            if (Modo == 'Z') {
                const int64_t v = Num(cmd.substr(79, 9));
                Sub += v;
                return ok;
            }
            if (Modo != 'A' || Novo()) return Cod(69);
            if (IndiceAliquota(cmd.substr(88, 2)) < 0) return Cod(92);
            Vende(Num(cmd.substr(78, 10)), IndiceAliquota(cmd.substr(88, 2)));
            return ok;
        case 0xD3: {
            if (Modo != 'A' || Itens.empty()) return Cod(69);
            // One discount per item, and it applies to the last one sold.
            if (ComDesconto.back()) return Cod(102);
            const int64_t v = Num(cmd.substr(69, 9));
            ComDesconto.back() = true;
            Itens.back() -= v;
            Sub -= v;
            Desc += v;
            return ok;
        }
        case 0xD4: {
            const size_t i = static_cast<size_t>(Num(cmd.substr(1, 4)));
            // Items are numbered from 1, and an unreadable number arrives as 0 and is refused.
            // With items 1000 and 500, cancelling item 1 leaves -1 and 500 and a subtotal of 500;
            // cancelling it again gives 136.
            if (Modo != 'A' || i < 1 || i > Itens.size() || Itens[i - 1] < 0) return Cod(136);
            Sub -= Itens[i - 1];
            Cancel += Itens[i - 1];
            PorAliquota[AliquotaItem[i - 1]] -= Itens[i - 1];
            Itens[i - 1] = -1;
            return ok;
        }
        case 0xD1:
            if (Modo == '{') return Cod(87);
            if (Modo != 'A' || Itens.empty()) return Cod(69);
            Modo = '{';
            return ok;
        case 0xD9: {
            if (Modo != '{') return Cod(126);
            const int64_t v = Num(cmd.substr(28, 10));
            // 01h is a surcharge; any other byte is taken as a discount.
            if (cmd[1] == '\x01') {
                Sub += v;
                Acres += v;
            } else {
                Sub -= v;
                Desc += v;
            }
            return ok;
        }
        case 0xD5: {
            // Payment may come straight from "A" without the closing command D1h; the mode change
            // below then ends the selling.
            if (Modo != '{' && Modo != 'A' && Modo != 'Z' && Modo != '|') return Cod(126);
            // The old firmware's form field is not read; its payments go to form 0.
            const int forma = Novo() ? static_cast<int>(Num(cmd.substr(14, 2))) : 0;
            if (!Cfg.Formas.count(forma)) return Cod(149);
            const int64_t v = Num(cmd.substr(16, 10));
            Pago += v;
            PorForma[forma] += v;
            // Non-fiscal receipts move to "|" and coupons to "{", and both stay there for further
            // payments, which add up in Pago.
            Modo = Modo == 'Z' || Modo == '|' ? '|' : '{';
            return ok;
        }
        case 0x06:
            // Reports, linked receipts and non-fiscal receipts close without a look at the amount
            // paid.
            if (Modo == 'z' || Modo == 'Z' || Modo == '|') {
                Modo = 'L';
                Doc = '2';
                return ok;
            }
            if (Modo == 'A') return Cod(86);
            if (Modo != '{') return Cod(126);
            // No payment at all and too little have different codes: with a subtotal of 2000, Pago
            // 0 gives 86 and 1500 gives 73. Paying more than the subtotal is accepted.
            if (Pago == 0) return Cod(86);
            if (Pago < Sub) return Cod(73);
            // The grand total grows here, on closing, and not with each sale; that is why
            // cancelling an open coupon (07h) leaves it alone while C7h has to take the amount
            // back.
            Cfg.GrandeTotal += Sub;
            UltimoCupom = Sub;
            Modo = 'L';
            Doc = '2';
            Sub = Pago = 0;
            return ok;
        case 0x07:
            if (Modo != 'A' && Modo != '{') return Cod(88);
            Cancel += Sub;
            Modo = 'L';
            Doc = '2';
            Sub = Pago = 0;
            return ok;
        case 0xC7:
            if (Modo == 'Z' || Modo == '|') {  // the non-fiscal receipt in progress
                Modo = 'L';
                Doc = '2';
                Sub = Pago = 0;
                return ok;
            }
            if (Modo != 'L' || UltimoCupom <= 0) return Cod(91);
            Cancel += UltimoCupom;
            Cfg.GrandeTotal -= UltimoCupom;
            // Zeroing it makes a second cancellation of the same coupon fail with 91.
            UltimoCupom = 0;
            return ok;
        case 0xDD:
            // A non-fiscal receipt begins as a coupon: 01h must come first, and no item may have
            // been sold.
            if (Modo != 'A' || !Itens.empty()) return Cod(126);
            Modo = 'Z';
            Doc = '0';
            return ok;
        case 0x10:
            if (Modo != 'L') return Cod(65);
            Modo = 'z';
            return ok;
        case 0xDE: {
            if (Modo != 'A' || !Itens.empty()) return Cod(126);
            // The pending receipt is found by the coupon number in the command, not by its slot.
            // The break must follow the erase, which invalidates the iterator. The receipt opens
            // even when nothing matches.
            for (auto it = Pendentes.begin(); it != Pendentes.end(); ++it)
                if (it->second.COO == static_cast<int>(Num(cmd.substr(1, 6)))) {
                    Pendentes.erase(it);
                    break;
                }
            Modo = 'z';
            return ok;
        }
        case 0xEC:
        case 0x14:
        case 0x15:
        case 0x16:
            // The captured reading goes out raw, with no frame or check byte and no leading status
            // byte, so EOT alone marks its end.
            if (b == 0x15 && (cmd[1] == '\x03' || cmd[1] == '\x04')) return Leitura + std::string(1, kEOT);
            return ok;
        case 0xFA:
            Gaveta = true;
            return ok;
        case 0x13:
            if (Modo != 'L') return Cod(65);
            // A day cannot be closed while linked receipts are pending; DEh clears them one at a
            // time.
            if (!Pendentes.empty()) return Cod(144);
            ++Cfg.CRZ;
            FimDia();
            return ok;
        case 0x22: {
            const int n = static_cast<int>(Num(cmd.substr(1, 2)));
            Cfg.Aliquotas[n] = {static_cast<int>(Num(cmd.substr(4, 4))), cmd[3] == 'S'};
            return ok;
        }
        case 0x24: {
            std::string nome = cmd.substr(3);
            // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, which
            // erases the whole string.
            nome.erase(nome.find_last_not_of(' ') + 1);
            // Naming a form again withdraws its linked-receipt permission until a 23h command
            // grants it.
            Cfg.Formas[static_cast<int>(Num(cmd.substr(1, 2)))] = {nome, false};
            return ok;
        }
        case 0x23: {
            std::string nome = cmd.substr(3, 20);
            nome.erase(nome.find_last_not_of(' ') + 1);
            TConfig::TCNF c{nome, cmd[47] == 'S', cmd.substr(48, 2)};
            Cfg.Comprovantes[static_cast<int>(Num(cmd.substr(1, 2)))] = c;
            // The count test keeps operator[] from creating a nameless form when the receipt
            // points to one that is not in the table.
            if (c.Vinculado && Cfg.Formas.count(static_cast<int>(Num(c.Forma))))
                Cfg.Formas[static_cast<int>(Num(c.Forma))].second = true;
            return ok;
        }
        default: return Cod(107);
        }
    }
};

TSchalterSim::TSchalterSim(TPtyPeer& peer) : TSchalterSim(peer, TConfig{}) {}

TSchalterSim::TSchalterSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    // The peer may keep the handler longer than the simulator lives. With a weak pointer the
    // handler does not prolong State; once the simulator is gone it does nothing, and during a
    // call the locked pointer holds State alive.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        // One delivery may carry several commands or a part of one. Whole commands are consumed in
        // turn; on an incomplete one the handler returns and leaves its bytes in pendente for the
        // next call.
        for (;;) {
            const size_t ini = pendente.find(kESC);
            if (ini == std::string::npos) {
                pendente.clear();
                return;
            }
            pendente.erase(0, ini);
            if (pendente.size() < 3) return;
            std::string cmd;
            if (pendente[1] == 'n') {
                const size_t cr = pendente.find('\r');
                if (cr == std::string::npos) return;
                // Keeps the "n" but drops ESC and CR: ESC "nAB" CR has its CR at 4, so three
                // characters from 1 give "nAB".
                cmd = pendente.substr(1, cr - 1);
                pendente.erase(0, cr + 1);
            } else if (pendente[1] == 'f') {
                const size_t n = Tamanho(static_cast<unsigned char>(pendente[2]));
                if (n == 0) {
                    pendente.erase(0, 1);  // an unknown command: look for the next frame
                    continue;
                }
                // The 3 stands for ESC, "f" and the check byte.
                if (pendente.size() < n + 3) return;
                const std::string frame = pendente.substr(0, n + 3);
                pendente.erase(0, n + 3);
                cmd = BytesDoFrame(frame);
                if (cmd.empty()) {
                    std::lock_guard<std::mutex> g(st->M);
                    if (!st->Mudo) p.Send(std::string(1, 79));  // wrong check byte
                    continue;
                }
            } else {
                // Drops just the ESC, so the search resumes at the next one.
                pendente.erase(0, 1);
                continue;
            }
            std::lock_guard<std::mutex> g(st->M);
            // While mute, commands are consumed without entering the journal or changing any
            // state.
            if (st->Mudo) continue;
            std::string resposta;
            // A planted reply bypasses Responde: the command is journaled here but not carried
            // out, and an armed refusal stays armed.
            if (st->TemProxima) {
                st->TemProxima = false;
                st->Comandos.push_back(cmd);
                resposta = st->Proxima;
            } else {
                resposta = st->Responde(cmd);
            }
            // Tested after the reply was built, so this command is still answered and the silence
            // starts with the next one.
            if (!st->SilenciarApos.empty() && cmd.rfind(st->SilenciarApos, 0) == 0) {
                st->SilenciarApos.clear();
                st->Mudo = true;
            }
            if (resposta.empty()) continue;
            EnviaResposta(p, resposta, st->Pedaco, st->Intervalo);
            // Splitting holds for one reply; a silent command leaves it armed.
            st->Pedaco = 0;
        }
    });
}

TSchalterSim::~TSchalterSim() = default;

// Declares a local named g, so it can stand once per scope and is released when the method
// returns.
#define SCHALTER_LOCK std::lock_guard<std::mutex> g(FState->M)

std::vector<std::string> TSchalterSim::Comandos() const {
    SCHALTER_LOCK;
    return FState->Comandos;
}
std::vector<std::string> TSchalterSim::ComandosSemConsulta() const {
    SCHALTER_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (!Consulta(static_cast<unsigned char>(c[0]))) r.push_back(c);
    return r;
}
void TSchalterSim::LimpaRegistro() {
    SCHALTER_LOCK;
    FState->Comandos.clear();
}
char TSchalterSim::Modo() const {
    SCHALTER_LOCK;
    return FState->Modo;
}
// Changes just the letter, not the document type, items or totals. No command leads to "q" or "s",
// so this is how those two modes are reached.
void TSchalterSim::SetModo(char Modo) {
    SCHALTER_LOCK;
    FState->Modo = Modo;
}
int64_t TSchalterSim::Subtotal() const {
    SCHALTER_LOCK;
    return FState->Sub;
}
int TSchalterSim::COO() const {
    SCHALTER_LOCK;
    return FState->Cfg.COO;
}
int TSchalterSim::CRZ() const {
    SCHALTER_LOCK;
    return FState->Cfg.CRZ;
}
std::string TSchalterSim::UltimoConsumidor() const {
    SCHALTER_LOCK;
    return FState->Consumidor;
}
void TSchalterSim::SetPoucoPapel(bool Pouco) {
    SCHALTER_LOCK;
    FState->Pouco = Pouco;
}
// Replaces whatever slot n held. The entry is reported by E7h and blocks the Z command until DEh
// removes it.
void TSchalterSim::SetVinculadoPendente(int n, const std::string& Forma, int64_t Valor, int COO) {
    SCHALTER_LOCK;
    FState->Pendentes[n] = {Forma, Valor, COO};
}
// One refusal is held at a time, so a second call replaces the first. An empty prefix disarms it.
void TSchalterSim::Recusa(const std::string& Prefixo, int Codigo) {
    SCHALTER_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaCodigo = Codigo;
}
void TSchalterSim::SetMudo(bool Mudo) {
    SCHALTER_LOCK;
    FState->Mudo = Mudo;
}
void TSchalterSim::SilenciaApos(const std::string& Prefixo) {
    SCHALTER_LOCK;
    FState->SilenciarApos = Prefixo;
}
void TSchalterSim::SetImpressao(int Ms) {
    SCHALTER_LOCK;
    FState->Impressao = Ms;
}
void TSchalterSim::EmPedacos(size_t Tamanho, int IntervaloMs) {
    SCHALTER_LOCK;
    FState->Pedaco = Tamanho;
    FState->Intervalo = IntervaloMs;
}
void TSchalterSim::ProximaResposta(const std::string& Bytes) {
    SCHALTER_LOCK;
    FState->Proxima = Bytes;
    FState->TemProxima = true;
}
void TSchalterSim::CheckErradoProximo() {
    SCHALTER_LOCK;
    FState->CheckErrado = true;
}
void TSchalterSim::SetLeitura(const std::string& Texto) {
    SCHALTER_LOCK;
    FState->Leitura = Texto;
}

}  // namespace sim
