/*
 * Plays a Daruma fiscal printer at the far end of a pseudo-terminal. Recebe cuts the incoming
 * bytes into frames with TamanhoQuadro, verifies the check byte where there is one, logs the frame
 * and picks the reply: scripted silence, a queued raw reply, a check error, a scripted failure or,
 * last, the simulated printer in Responde. That one keeps the receipt, totals and counters, in one
 * dialect for FS commands and another for ESC and GS. FMutex guards this state and the scripts,
 * which the test's thread sets and reads.
 */
#include "sim/DarumaSim.h"

#include <algorithm>
#include <cstdio>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

// FF is the byte FFh that ends a variable field, not the form feed (0Ch).
constexpr char FS = '\x1c', GS = '\x1d', ESC = '\x1b', CR = '\r', FF = '\xff';

// Exclusive or of the first n bytes: 1C 52 C8 gives 86. It serves both to verify frames and to
// close replies.
char Xor(const std::string& s, size_t n) {
    unsigned char x = 0;
    for (size_t i = 0; i < n && i < s.size(); ++i) x ^= static_cast<unsigned char>(s[i]);
    return static_cast<char>(x);
}

// Exactly n digits, without the sign: Z(-50, 4) is "0050". A longer number keeps its last digits:
// Z(12345, 4) is "2345".
std::string Z(int64_t v, int n) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < n) s.insert(0, n - s.size(), '0');
    return s.substr(s.size() - n);
}

// Characters other than digits are skipped, and a text without digits gives 0.
int64_t Num(const std::string& s) {
    int64_t v = 0;
    for (char c : s)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return v;
}

// After the three command bytes of an FS frame: fixed bytes, then fields ending in FFh.
struct TFormato {
    // Second and third bytes of the command, after FS.
    char B1, B2;
    int Fixos;
    int CamposFF;
};
// An item discount, F CAh, has 15 fixed bytes: 3 for the item number, 1 for the kind and 11 for
// the value. RespostaMFD reads fields at fixed positions, so a length changed here must agree with
// its substr calls.
const TFormato kFormatos[] = {
    {'R', '\xc8', 3, 0}, {'F', '\xc8', 0, 3}, {'F', '\xf0', 0, 3}, {'F', '\xc9', 0, 1}, {'F', '\xcf', 0, 1},
    {'F', '\xca', 15, 0}, {'F', '\xcb', 3, 0}, {'F', '\xcc', 10, 0}, {'F', '\xcd', 3, 0}, {'F', '\xce', 13, 0},
    {'F', '\xd0', 1, 0},  {'F', '\xd1', 0, 1}, {'F', '\xd2', 0, 1}, {'F', '\xd3', 0, 0}, {'F', '\xd6', 0, 0},
    {'F', '\xda', 0, 3},  {'F', '\xe4', 0, 1}, {'F', '\xea', 12, 0}, {'F', '\xeb', 1, 0}, {'C', '\xc8', 1, 0},
    {'F', '\xe6', 2, 0},  {'F', '\xe7', 0, 1}, {'F', '\xe8', 0, 0},  {'F', '\xdb', 0, 3},  {'F', '\xdc', 25, 0},
    {'F', '\xdf', 13, 0}, {'F', '\xe1', 0, 1}, {'F', '\xe2', 0, 1},  {'F', '\xe5', 0, 0},  {'F', '\xe3', 0, 1},
    {'F', '\xec', 0, 1},  {'F', '\xd4', 0, 3}, {'F', '\xd5', 0, 1},  {'F', '\xd8', 0, 0},  {'F', '\xd9', 0, 0},
    {'F', '\xdd', 3, 0},  {'C', '\xd1', 20, 0}, {'C', '\xcb', 17, 0}, {'C', '\xcc', 17, 0}, {'C', '\xcd', 17, 0}, {'C', '\xd7', 1, 0}, {'C', '\xdb', 1, 0}, {'C', '\xe2', 1, 0},
    {'C', '\xd6', 84, 0},
};

}  // namespace

TDarumaSim::TDarumaSim(TPtyPeer& peer, TFamilia familia) : FFamilia(familia) {
    FRegistros[82] = "010054";  // FS-2100T
    FRegistros[83] = "010500";
    FRegistros[139] = "32";
    FRegistros[78] = "DR0911BR000000275119";
    FRegistros[107] = "001";
    FRegistros[81] = "FS-2100T";
    FRegistros[66] = "17122026103000";
    FRegistros[2] = Z(1000000, 18);  // grand total at the start of the day
    // Rates 18.00 and 7.00 ICMS, 5.00 ISS.
    FRegistros[125] = "01800" "00700" "10500";
    // Names are padded to 15 columns each and set end to end, here and in the next register; an
    // entry of another width would shift those after it.
    FRegistros[126] = "Dinheiro       Cartao         ";
    FRegistros[127] = "Sangria        Suprimento     Recebimento    ";
    FRegistros[128] = "Relatorio Geral";
    FRegistros[44] = "0007";
    // Set last, when the registers are filled. The handler keeps this object's address, so the
    // peer must not deliver bytes after the simulator is gone.
    peer.SetHandler([this](TPtyPeer& p, std::string& pendente) { Recebe(p, pendente); });
}

TDarumaSim::~TDarumaSim() = default;

// An empty prefix fits whatever command comes next, GS polls excepted. Each entry is used up by
// one command, so vezes entries fail vezes commands.
void TDarumaSim::FalharProximo(int erro, int erroSTD, int aviso, int vezes) {
    std::lock_guard<std::mutex> g(FMutex);
    for (int i = 0; i < vezes; ++i) FFalhas.push_back({erro, erroSTD, aviso, {}});
}
// The prefix is compared from the control byte on, so it must begin with FS or ESC. Commands that
// do not match are answered as usual and leave the entry waiting.
void TDarumaSim::FalharComando(const std::string& prefixo, int erro, int erroSTD, int vezes) {
    std::lock_guard<std::mutex> g(FMutex);
    for (int i = 0; i < vezes; ++i) FFalhas.push_back({erro, erroSTD, 0, prefixo});
}
void TDarumaSim::SilenciarComando(const std::string& prefixo, int vezes) {
    std::lock_guard<std::mutex> g(FMutex);
    for (int i = 0; i < vezes; ++i) FFalhas.push_back({-1, 0, 0, prefixo});  // error -1: no answer
}
// Sent as it stands, with no check byte added. Queued replies go out in order and come before
// scripted failures.
void TDarumaSim::ResponderProximo(const std::string& bytes) {
    std::lock_guard<std::mutex> g(FMutex);
    FRespostas.push_back(bytes);
}
// Counts frames of every kind, GS polls included, unlike the two kinds of failure above.
void TDarumaSim::SilenciarProximos(int vezes) {
    std::lock_guard<std::mutex> g(FMutex);
    FSilencio += vezes;
}
void TDarumaSim::SetImprimindo(int polls) {
    std::lock_guard<std::mutex> g(FMutex);
    FImprimindo = polls;
}
// Registers that Registro computes from the current state, such as 1, 26 or 47, ignore a value set
// here.
void TDarumaSim::SetRegistro(int numero, const std::string& valor) {
    std::lock_guard<std::mutex> g(FMutex);
    FRegistros[numero] = valor;
}
std::vector<std::string> TDarumaSim::Comandos() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FComandos;
}
std::vector<std::string> TDarumaSim::Quadros() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FQuadros;
}
std::vector<std::string> TDarumaSim::Erros() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FErros;
}
// FErros is kept, so check byte errors can still be examined at the end of a test.
void TDarumaSim::LimparComandos() {
    std::lock_guard<std::mutex> g(FMutex);
    FComandos.clear();
    FQuadros.clear();
}
bool TDarumaSim::CupomAberto() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FAberto;
}
int TDarumaSim::NumItens() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FItens;
}
int64_t TDarumaSim::TotalCentavos() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FTotal;
}
int TDarumaSim::COO() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FCOO;
}
int TDarumaSim::Documento() const {
    std::lock_guard<std::mutex> g(FMutex);
    // 1 is a fiscal receipt; FDoc holds 2 for a non-fiscal receipt, 3 for a linked one, 4 for a
    // management report and 0 for none.
    return FAberto ? 1 : FDoc;
}
std::string TDarumaSim::Relatorio() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FRelatorio;
}
int TDarumaSim::CRZ() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FCRZ;
}

// Length of the frame at the start of p, check byte or terminator included; 0 means that it is not
// complete yet and more bytes are needed.
size_t TDarumaSim::TamanhoQuadro(const std::string& p) const {
    if (p.empty()) return 0;
    if (p[0] == FS) {
        if (p.size() < 3) return 0;
        size_t fim = 0;  // end of the command bytes
        bool conhecido = false;
        for (const TFormato& f : kFormatos) {
            if (p[1] != f.B1 || p[2] != f.B2) continue;
            conhecido = true;
            // For F CAh this gives 18, so the check byte is p[18] and the frame has 19 bytes.
            fim = 3 + f.Fixos;
            if (p.size() < fim) return 0;
            for (int c = 0; c < f.CamposFF; ++c) {
                const size_t ff = p.find(FF, fim);
                if (ff == std::string::npos) return 0;
                fim = ff + 1;
            }
        }
        if (!conhecido) {
            // Unknown command: the first position where the check byte fits.
            for (fim = 3; fim < p.size(); ++fim)
                if (Xor(p, fim) == p[fim]) break;
        }
        // Also covers an unknown command for which no check byte fitted: fim then equals the size,
        // and the frame goes on waiting.
        if (p.size() < fim + 1) return 0;
        const char v = p[fim];
        // A check byte that equals a control byte is followed by one more byte, which belongs to
        // the frame; without it, that byte would be left over as noise.
        if (v == ESC || v == FS || v == GS) return p.size() < fim + 2 ? 0 : fim + 2;
        return fim + 1;
    }
    // GS 06h is the one GS command with a check byte; the others end in CR.
    if (p[0] == GS && p.size() >= 2 && p[1] == '\x06') return p.size() < 3 ? 0 : 3;
    if (p[0] == ESC && p.size() >= 2 && (p[1] == '\xf3' || p[1] == '\xd1')) {
        // These two end in FFh and CR together, so a CR alone inside their text does not cut them
        // short.
        const size_t f = p.find("\xff\r");
        return f == std::string::npos ? 0 : f + 2;
    }
    const size_t cr = p.find(CR);
    return cr == std::string::npos ? 0 : cr + 1;
}

// Takes out as many complete frames as have arrived, since one read may bring several or just a
// part of one. An unfinished tail stays in pendente for the next call.
void TDarumaSim::Recebe(TPtyPeer& peer, std::string& pendente) {
    while (true) {
        // Bytes before a command start are line noise.
        const size_t ini = pendente.find_first_of(std::string{FS, GS, ESC});
        if (ini == std::string::npos) {
            pendente.clear();
            return;
        }
        pendente.erase(0, ini);
        const size_t tam = TamanhoQuadro(pendente);
        if (tam == 0) return;
        const std::string quadro = pendente.substr(0, tam);
        pendente.erase(0, tam);
        std::string cmd = quadro;
        std::string resposta;
        {
            std::lock_guard<std::mutex> g(FMutex);
            bool ok = true;
            if (quadro[0] == FS || (quadro[0] == GS && quadro.size() == 3 && quadro[1] == '\x06')) {
                size_t n = quadro.size() - 1;
                // A NUL after a check byte of ESC, FS or GS is padding, so n steps back to the
                // real check byte. In a padded 20-byte frame n goes from 19 to 18, and cmd keeps
                // the first 18 bytes.
                if (quadro[0] == FS && (quadro[n] == '\0') && n >= 1 &&
                    (quadro[n - 1] == ESC || quadro[n - 1] == FS || quadro[n - 1] == GS))
                    --n;
                cmd = quadro.substr(0, n);
                if (Xor(cmd, cmd.size()) != quadro[n]) {
                    ok = false;
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "byte verificador errado: 0x%02x, esperado 0x%02x",
                                  static_cast<unsigned char>(quadro[n]),
                                  static_cast<unsigned char>(Xor(cmd, cmd.size())));
                    FErros.push_back(buf + std::string(" em ") + Printable(quadro));
                }
            } else {
                // Only the CR is dropped; a frame that ends in FFh and CR keeps its FFh.
                cmd = quadro.substr(0, quadro.size() - 1);
            }
            // Logged before the reply is chosen, so silenced and damaged frames are seen by the
            // test too.
            FQuadros.push_back(quadro);
            FComandos.push_back(cmd);
            if (FSilencio > 0) {
                --FSilencio;
                // Leaves the lock's scope and goes on to the next frame; queued replies and
                // failures are not used up.
                continue;
            }
            if (!FRespostas.empty()) {
                resposta = FRespostas.front();
                FRespostas.erase(FRespostas.begin());
            } else if (!ok) {
                resposta = OkMFD(cmd.size() > 2 ? cmd[2] : '?', "");
                resposta.replace(1, 7, "16000000");
                resposta += Xor(resposta, resposta.size());
            } else if (auto it = std::find_if(FFalhas.begin(), FFalhas.end(),
                                              [&](const TFalha& f) {
                                                  return cmd[0] != GS && cmd.rfind(f.Prefixo, 0) == 0;
                                              });
                       it != FFalhas.end()) {
                // Copied, because erase invalidates the iterator.
                const TFalha f = *it;
                FFalhas.erase(it);
                if (f.Erro < 0) {
                    resposta.clear();
                } else if (cmd[0] == FS) {
                    // Two digits of error, three of ErroSTD, two of warning, then the command
                    // byte: error 11 with 82 on F C9h gives ":1108200", C9h, CR and the check
                    // byte.
                    resposta = ":" + Z(f.Erro, 2) + Z(f.ErroSTD, 3) + Z(f.Aviso, 2) + (cmd.size() > 2 ? cmd[2] : '?') + CR;
                    resposta += Xor(resposta, resposta.size());
                } else {
                    resposta = ":E" + Z(f.Erro, 2) + CR;
                }
            } else {
                // The one path that changes the receipt's state: a command answered by a script
                // has no effect on it.
                resposta = Responde(cmd);
            }
        }
        // Sent after the lock is released, so the test's calls need not wait for the line. An
        // empty reply stands for silence.
        if (!resposta.empty()) peer.Send(resposta, 5);
    }
}

std::string TDarumaSim::OkMFD(char byteCmd, const std::string& dados) const {
    // The seven zeros are the error, ErroSTD and warning fields of a failure reply. The check byte
    // covers everything before it, CR included.
    std::string r = std::string(":0000000") + byteCmd + dados + CR;
    return r + Xor(r, r.size());
}

std::string TDarumaSim::Responde(const std::string& cmd) {
    // Only the MFD family answers FS commands; the others stay silent. ESC and GS commands are
    // answered for every family.
    if (cmd[0] == FS) return FFamilia == famMFD ? RespostaMFD(cmd) : std::string();
    return RespostaFS345(cmd);
}

// Live values come first and then the stored table. An unknown number gives an empty text, so its
// reply has nothing between the number and CR.
std::string TDarumaSim::Registro(int n) {
    switch (n) {
        case 1: return Z(FGT, 18);
        case 23: return Z(FCRO, 4);
        case 24: return Z(FCRZ, 4);
        case 26: return Z(FCOO, 6);
        case 30: return Z(FCCF, 6);
        case 46: return FAberto ? "1" : "0";
        case 47: return Z(FTotal, 12);
        case 48: return Z(FPago, 12);
        case 50: return Z(FCOO, 6);
        case 56: return FAberto ? "1" : std::to_string(FDoc);
        case 57: return std::to_string(FFase);
        default: {
            auto it = FRegistros.find(n);
            return it == FRegistros.end() ? std::string() : it->second;
        }
    }
}

std::string TDarumaSim::RespostaMFD(const std::string& cmd) {
    const char b1 = cmd.size() > 1 ? cmd[1] : 0, b2 = cmd.size() > 2 ? cmd[2] : 0;
    // The parameter named std does not get in the way of std::string: a name before :: is looked
    // up only among namespaces and types.
    auto erro = [&](int e, int std) {
        std::string r = ":" + Z(e, 2) + Z(std, 3) + "00" + b2 + CR;
        return r + Xor(r, r.size());
    };
    if (b1 == 'R' && b2 == '\xc8') {
        const std::string num = cmd.substr(3, 3);
        std::string r = std::string(":\xc8") + num + Registro(static_cast<int>(Num(num))) + CR;
        return r + Xor(r, r.size());
    }
    if (b1 == 'F') {
        switch (b2) {
            case '\xc8':  // open
                if (FAberto) return erro(10, 78);
                // FFase is 1 while items are taken, 2 from the subtotal on and 0 with no receipt
                // open.
                FAberto = true, FFase = 1, FItens = 0, FTotal = 0, FPago = 0;
                FValores.clear();
                // The counters move on opening, so a receipt cancelled later has still used up its
                // numbers.
                ++FCOO, ++FCCF;
                return OkMFD(b2, Z(FCOO, 6) + Z(FCCF, 6));
            case '\xc9':
            case '\xcf': {  // item: rate, Z7 qty, Z8 price, ...
                if (!FAberto || FFase != 1) return erro(11, 82);
                // The rate code is 2 characters ("01", "F1", "I1", "N1").
                const int64_t qtd = Num(cmd.substr(5, 7)), preco = Num(cmd.substr(12, 8));
                // Rounds half up to the cent: 1.500 at 3.33 is 1500 * 333 = 499500, plus 500, over
                // 1000 = 500, that is 5.00.
                const int64_t valor = (qtd * preco + 500) / 1000;
                ++FItens;
                FTotal += valor;
                FValores.push_back(valor);
                return OkMFD(b2, Z(FItens, 3) + "0" + Z(valor, 11));
            }
            case '\xca':  // discount on an item
                if (!FAberto) return erro(11, 82);
            {
                const size_t n = static_cast<size_t>(Num(cmd.substr(3, 3)));
                // Item numbers start at 1; the test must come before FValores[n - 1] is read.
                if (n < 1 || n > FValores.size()) return erro(11, 94);
                // The percentage has two decimals: 10.00% ("1000") of 5.00 is (500 * 1000 + 5000)
                // / 10000 = 50 cents. It is taken on the item's first value, as FValores is not
                // changed.
                const int64_t pct = (FValores[n - 1] * Num(cmd.substr(7, 4)) + 5000) / 10000;
                // Kinds 0 and 2 are percentages and the others amounts; 0 and 1 lower the total
                // and the others raise it.
                const int64_t v = cmd[6] == '0' || cmd[6] == '2' ? pct : Num(cmd.substr(7, 11));
                FTotal += cmd[6] == '0' || cmd[6] == '1' ? -v : v;
            }
                return OkMFD(b2, "");
            case '\xcb':  // item cancel
                if (!FAberto) return erro(11, 82);
                return OkMFD(b2, "000" + Z(0, 11));
            case '\xce': {  // subtotal
                if (!FAberto || FFase != 1) return erro(11, 114);
                const int64_t v = Num(cmd.substr(4, 12));
                if (cmd[3] == '1') FTotal -= v;
                if (cmd[3] == '3') FTotal += v;
                // From here on items and a second subtotal are refused, and payments are accepted.
                FFase = 2;
                return OkMFD(b2, Z(FTotal, 12));
            }
            case '\xd1': {  // payment
                if (!FAberto || FFase != 2) return erro(11, 119);
                FPago += Num(cmd.substr(5, 12));
                // Payments add up. With a total of 500 and 700 paid the reply is "-000000000200",
                // the change due; the sign is written apart because Z drops it.
                const int64_t saldo = FTotal - FPago;
                return OkMFD(b2, std::string(saldo >= 0 ? "+" : "-") + Z(saldo, 12));
            }
            case '\xd2':  // close
                // Refused until the payments cover the total.
                if (!FAberto || FPago < FTotal) return erro(39, 120);
                FAberto = false, FFase = 0;
                // The grand total grows only here, so a cancelled receipt leaves it alone.
                FGT += FTotal;
                return OkMFD(b2, Z(FCOO, 6) + Z(FTotal, 12));
            case '\xd3':  // cancel
                if (!FAberto) return erro(12, 126);
                // FTotal is kept for the reply, and TotalCentavos goes on returning it until
                // another document resets it.
                FAberto = false, FFase = 0;
                return OkMFD(b2, Z(FCOO, 6) + Z(FCCF, 6) + Z(FTotal, 12));
            case '\xea':  // Z reduction
                if (FAberto) return erro(10, 78);
                ++FCRZ, ++FCOO;
                return OkMFD(b2, "");
            case '\xeb':  // X reading
                if (FAberto) return erro(10, 78);
                ++FCOO;
                // With '1' the report's text itself comes back, ended by FFh and CR, instead of
                // the usual status with a check byte.
                if (cmd.size() > 3 && cmd[3] == '1')
                    return std::string(":0000000\xeb") + "LEITURA X\r\n\x1bW1COO: " + Z(FCOO, 6) + "\x1bW0\r\n" +
                           FF + CR;
                return OkMFD(b2, "");
            case '\xdb':  // non-fiscal receipt
                if (FAberto || FDoc) return erro(10, 79);
                // FTotal is shared with the fiscal receipt, so it starts again from zero.
                FDoc = 2, FTotal = 0, ++FCOO;
                return OkMFD(b2, Z(FCOO, 6));
            case '\xdc':
                if (FDoc != 2) return erro(11, 83);
                FTotal += Num(cmd.substr(5, 11));
                return OkMFD(b2, "");
            case '\xe2':  // closes the non-fiscal receipt
                if (FDoc != 2) return erro(11, 83);
                FDoc = 0;
                return OkMFD(b2, Z(FCOO, 6));
            case '\xe5':
                if (FDoc != 2) return erro(12, 126);
                FDoc = 0;
                return OkMFD(b2, "");
            case '\xe3':  // withdrawal
            case '\xec':  // supply
                // A complete document in one command: the counter moves, but FDoc stays 0 and
                // nothing needs closing.
                if (FAberto || FDoc) return erro(10, 78);
                ++FCOO;
                return OkMFD(b2, Z(FCOO, 6));
            case '\xe6':  // management report
                if (FAberto || FDoc) return erro(10, 81);
                FDoc = 4, ++FCOO;
                return OkMFD(b2, Z(FCOO, 6));
            case '\xd4':  // linked receipt
                if (FAberto || FDoc) return erro(10, 80);
                FDoc = 3, ++FCOO;
                return OkMFD(b2, Z(FCOO, 6));
            case '\xe7':
                if (FDoc != 4 && FDoc != 3) return erro(11, 85);
                // Takes off the three command bytes and the final FFh: a 7-byte command carries 3
                // characters of text. The text is added to that of earlier reports.
                FRelatorio += cmd.substr(3, cmd.size() - 4);
                return OkMFD(b2, "");
            case '\xd5':
                if (FDoc != 3) return erro(11, 84);
                FRelatorio += cmd.substr(3, cmd.size() - 4);
                return OkMFD(b2, "");
            case '\xe8':
                if (FDoc != 4) return erro(11, 85);
                FDoc = 0;
                return OkMFD(b2, "");
            case '\xd6':
                if (FDoc != 3) return erro(11, 84);
                FDoc = 0;
                return OkMFD(b2, "");
            // Accepted without any effect on the state, so a command not modelled here does not
            // stop the caller.
            default: return OkMFD(b2, "");
        }
    }
    return OkMFD(b2, "");
}

std::string TDarumaSim::RespostaFS345(const std::string& cmd) {
    if (cmd[0] == GS) {
        if (cmd.size() >= 2 && cmd[1] == '\x05') return ":0002100\r";  // FS-2000: X done, printing over
        if (cmd.size() >= 2 && cmd[1] == '\x06') {
            // Each poll uses up one: after SetImprimindo(2) two replies say printing and the third
            // says idle.
            const bool imprimindo = FImprimindo > 0;
            if (imprimindo) --FImprimindo;
            return std::string(":00000") + (imprimindo ? "1" : "0") + "0\r";  // character 7, bit 0: printing
        }
        return std::string(":00C") + (FAberto ? "4" : "0") + "0C000000\r";
    }
    if (cmd.size() < 2) return std::string(":E16\r");
    const bool fs345 = FFamilia == famFS345;
    switch (cmd[1]) {
        // The reply depends on the family, and the MFD family gets an error.
        case '\xc3': return fs345 ? ":100430\r" : FFamilia == famFS2000 ? ":100040\r" : ":E16\r";
        case '\xeb': return std::string(":00000") + (FAberto ? "1" : "0") + "0\r";
        case '\xca':  // FS-2000 item
            if (!FAberto) return ":E11\r";
            ++FItens;
            return ":0000\r";
        case '\xcf':  // FS-2000 payment
        case '\xd1':  // FS-2000 closing
        case '\xd3':  // FS-2000 cancel
            // Other families just acknowledge these codes. For the FS-2000 a payment leaves the
            // receipt open, while the other two end it.
            if (FFamilia != famFS2000) return ":0000\r";
            if (!FAberto) return ":E11\r";
            if (cmd[1] != '\xcf') FAberto = false;
            return ":0000\r";
        case '\xef':
            // An open receipt gives its own number and a closed one the next: with FCOO at 41,
            // "1000041" or "2000042".
            return std::string(":\x1b\xef") + "0001" + (FAberto ? "1" + Z(FCOO, 6) : "2" + Z(FCOO + 1, 6)) + "\r";
        case '\xc8':
            if (FAberto) return ":E10\r";
            // Here the items are counted but not priced, so FTotal stays at zero in this dialect.
            FAberto = true, FItens = 0, FTotal = 0, FPago = 0, ++FCOO;
            return ":0000\r";
        case '\xe1':
        case '\xdf':
            if (!FAberto) return ":E11\r";
            ++FItens;
            return ":0000\r";
        case '\xf1':
        case '\xf2': return FAberto ? ":0000\r" : ":E11\r";
        case '\xf3':
        case '\xce':
            // The same code is a subtotal on the FS-2000, which must leave the receipt open; for
            // the other families it ends the receipt as F3h does.
            if (FFamilia == famFS2000 && cmd[1] == '\xce') return FAberto ? ":0000\r" : ":E11\r";  // subtotal
            if (!FAberto) return ":E12\r";
            FAberto = false;
            return ":0000\r";
        default: return ":0000\r";
    }
}

}  // namespace sim
