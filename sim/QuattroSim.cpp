/*
 * Simulates a receipt printer on the peer's thread: commands framed as ESC, '.', text and '}' are
 * cut out of the byte stream, logged, and answered by Responde(), a chain of tests in which the
 * first match replies. Doc says which document is open and decides whether many of the commands
 * are accepted; totals and counters build up from one command to the next, and Jornal lists the
 * printed events. The public methods let a test read that state or bend the coming replies. Both
 * sides take State's mutex, so a test may call them while the peer is talking.
 */
#include "sim/QuattroSim.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <mutex>

#include "ecf_drivers/BrioECFQuattroProtocolo.h"
#include "sim/PtyPeer.h"
#include "sim/SimCampos.h"

namespace sim {

using namespace campos;

namespace {

// A slice of a data stream, blanks past its end.
std::string Fatia(const std::string& s, size_t de, size_t n) {
    // Gives exactly n characters, blank-filled, so that fixed fields keep their place: 20
    // characters from 16 on in a text of 32 are 16 characters and 4 blanks.
    std::string r = de < s.size() ? s.substr(de, n) : std::string();
    r.resize(n, ' ');
    return r;
}

}  // namespace

struct TQuattroSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos, Jornal;
    TDocumento Doc = docLivre;
    std::vector<int64_t> Itens;
    int64_t Desconto = 0, Pago = 0, NaoFiscal = 0, GT = 0, VB = 0, Canc = 0, Desc = 0;
    int Cupons = 0, Cancelamentos = 0, CRZ = 0, COO = 300;
    bool UltimoFechado = false, Gaveta = false, Verao = false, PoucoPapel = false, Mudo = false;
    int Ocupado = 0, Seq = 0;
    size_t Corte = 0;  // the next reply cut to these bytes; 0: whole
    std::deque<std::string> Proximas, Leitura;
    std::string RecusaPrefixo, RecusaTexto;
    int RecusaCodigo = 0;

    // Desconto is signed: a surcharge makes it negative and so raises the result. Items of 700 and
    // 300 with a surcharge of 50 give 1050.
    int64_t Subtotal() const {
        int64_t t = -Desconto;
        for (int64_t i : Itens) t += i;
        return t;
    }
    // Acceptances and refusals share one running number, which starts at 0001 and goes from 9999
    // to 0000.
    std::string Ok(const std::string& dados = {}) { return ".+" + Zeros(++Seq % 10000, 4) + dados + "}"; }
    std::string Recusa(int codigo, const std::string& texto = "ERRO:") {
        return ".-" + Zeros(++Seq % 10000, 4) + Pad(texto, 12) + Zeros(codigo, 3) + "}";
    }
    std::string Data(const char* fmt) const {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, fmt, &tm);
        return buf;
    }
    std::string Pagina(char tipo, char pagina, size_t tam = 130) {
        std::string d(tam, ' ');
        Poe(d, 1, std::string(".+") + tipo + "001" + pagina);
        return d;
    }
    std::string Registro(const std::string& n, const std::string& v) { return ".+" + n + v + "}"; }

    std::string Aliquotas() const {
        std::string s;
        for (const std::string& a : Cfg.Aliquotas) s += a.substr(0, 3) + "     " + a.substr(3, 4) + "    ";
        return s;
    }
    std::string Formas() const {
        std::string s;
        for (const std::string& f : Cfg.Formas) s += Pad(f, 15);
        return s;
    }
    std::string Cnfs() const {
        std::string s;
        for (const std::string& c : Cfg.Comprovantes) s += Pad(c, 15);
        return s;
    }

    std::string Status() {
        std::string d(124, ' ');
        Poe(d, 1, ".+" + Zeros(static_cast<int64_t>(Itens.size()), 4));
        d[17] = Cfg.FlagDia;
        Poe(d, 19, Zeros(Doc == docVenda || Doc == docPagamento ? Subtotal() : 0, 12));
        Poe(d, 40, "!" + Data("%d%m%y%H%M"));
        d[53] = Verao ? 'S' : 'N';
        Poe(d, 100, Zeros(std::max<int64_t>(0, Subtotal() - Pago), 12));
        d[123] = Cfg.FlagX;
        return d + "}";
    }

    // Closes whichever document is open. The items and amounts stay until a later command clears
    // them, so the last sale can still be read afterwards.
    void Fecha(const char* o) {
        Jornal.push_back(o);
        Doc = docLivre;
        ++COO;
    }

    // The order matters: the 23 poll is answered first, then come muteness, canned replies and the
    // armed refusal, and only what gets past them is carried out. An empty result means that
    // nothing is sent.
    std::string Responde(const std::string& c) {
        if (c == "23") {
            // With Ocupado at 2, two polls answer .+0011} and the third gives the paper state.
            if (Ocupado > 0) {
                --Ocupado;
                return ".+0011}";
            }
            return PoucoPapel ? ".+0015}" : ".+0010}";
        }
        if (Mudo) return {};
        // A canned reply takes the place of the command: nothing is carried out and no document or
        // total changes.
        if (!Proximas.empty()) {
            const std::string r = Proximas.front();
            Proximas.pop_front();
            return r;
        }
        if (!RecusaPrefixo.empty() && Comeca(c, RecusaPrefixo.c_str())) {
            // Cleared before replying, so the refusal strikes once and a retry of the same command
            // goes through.
            RecusaPrefixo.clear();
            return Recusa(RecusaCodigo, RecusaTexto);
        }
        if (c == "28") return Status();
        if (Comeca(c, "56") && c.size() == 4) {
            const std::string n = c.substr(2);
            if (n == "01") return Registro(n, Zeros(CRZ, 4));
            if (n == "02") return Registro(n, "0002");
            if (n == "03") return Registro(n, Pad(Cfg.NumSerie, 6));
            if (n == "04") return Registro(n, Pad(Cfg.Versao, 5));
            if (n == "05") return Registro(n, Doc == docRelatorio ? "S" : "N");
            if (n == "06") {
                const bool aberto = Doc == docVenda || Doc == docPagamento || Doc == docVinculado;
                return Registro(n, std::string(aberto ? "S" : "N") + (Doc == docVenda ? "S" : "N") +
                                       (Doc == docVinculado ? "S" : "N"));
            }
            if (n == "08") return Registro(n, Doc == docPagamento ? "SN" : "NN");
            if (n == "09") return Registro(n, Zeros(COO, 4));
            if (n == "10") return Registro(n, Cfg.Arredonda ? "S" : "N");
            return Recusa(39);
        }
        // The reply is a fixed .+C0031}: C003 goes in after .+ and the cut at six characters drops
        // the sequence number, which is used up all the same.
        if (c == "27") return Ok().insert(2, "C003").substr(0, 6) + "1}";
        if (Comeca(c, "27") && c.size() == 3) {
            std::string d = Pagina('C', c[2]);
            if (c[2] == '1') {
                Poe(d, 8, Data("%d%m%y"));
                Poe(d, 14, Zeros(1, 4));
                Poe(d, 20, Zeros(GT, 17));
                Poe(d, 45, Zeros(VB, 12));
                Poe(d, 61, Zeros(Canc, 12));
                Poe(d, 77, Zeros(0, 12));
                Poe(d, 93, Zeros(Desc, 12));
                Poe(d, 121, Zeros(Cupons + 50, 4));
            } else if (c[2] == '2') {
                Poe(d, 19, Zeros(0, 12));
                Poe(d, 31, Zeros(0, 12));
                Poe(d, 43, Zeros(150, 12));
                std::string t;
                for (size_t i = 0; i < Cfg.Aliquotas.size(); ++i) t += "000" + Zeros(i == 0 ? VB : 0, 12);
                Poe(d, 95, Fatia(t, 0, 15));
                // Pages 3 and 4 continue this text from 15 and 130 on, so page 2 has to be asked
                // first; before that they are blank.
                Totais = t;
            } else if (c[2] == '3' || c[2] == '4') {
                Poe(d, 8, Fatia(Totais, c[2] == '3' ? 15 : 130, 115));
            } else if (c[2] == '9') {
                Poe(d, 76, Zeros(0, 12));
            }
            return d + "}";
        }
        if (Comeca(c, "29") && c.size() == 3) {
            std::string d = Pagina('T', c[2]);
            const std::string a = Aliquotas(), f = Formas(), n = Cnfs();
            switch (c[2]) {
                // Pages 3, 4 and 5 hold 4, 7 and 4 rates of 16 characters. Forms of 15 characters
                // follow, 3 on page 5 and 7 on page 6, then pages 7 to 9 with 8, 8 and 4 names.
                case '3': Poe(d, 49, Fatia(a, 0, 64)); break;
                case '4': Poe(d, 8, Fatia(a, 64, 112)); break;
                case '5': Poe(d, 8, Fatia(a, 176, 64)); Poe(d, 72, Fatia(f, 0, 45)); break;
                case '6': Poe(d, 8, Fatia(f, 45, 105)); break;
                case '7': Poe(d, 8, Fatia(n, 0, 120)); break;
                case '8': Poe(d, 8, Fatia(n, 120, 120)); break;
                case '9': Poe(d, 8, Fatia(n, 240, 60)); break;
                case 'A':
                    Poe(d, 8, Pad(Cfg.CNPJ, 22));
                    Poe(d, 30, Pad(Cfg.IE, 21));
                    Poe(d, 61, std::string(22, '-'));
                    Poe(d, 83, std::string(21, '-'));
                    break;
                default: return Recusa(39);
            }
            return d + "}";
        }
        if (c == "22") return Gaveta ? ".+G001}" : ".+G000}";
        if (c == "21") { Gaveta = true; return Ok(); }
        if (Comeca(c, "17")) {
            if (Doc != docLivre) return Recusa(17);
            Doc = docVenda;
            Itens.clear();
            Desconto = Pago = 0;
            // From here on 05 can no longer cancel the sale closed before this one.
            UltimoFechado = false;
            Jornal.push_back("CUPOM ABERTO" + (c.size() > 2 ? " " + c.substr(2) : std::string()));
            return Ok();
        }
        if (Comeca(c, "01")) {
            if (Doc != docVenda) return Recusa(28);
            // The last field read ends at index 69, so a shorter command is refused before c[43]
            // or any field is touched.
            if (c.size() < 70 || c[43] != '~') return Recusa(85);
            const int64_t q = Num(c.substr(15, 7)), p = Num(c.substr(22, 9));
            if (q <= 0 || p < 0) return Recusa(3);
            // Integer division drops the fraction: 1333 times 1999 is 2664667, which gives 266.
            // Seven digits times nine stay below 10 to the 16th and fit int64_t.
            const int64_t total = q * p / 10000;
            Itens.push_back(total);
            Jornal.push_back("ITEM " + Zeros(static_cast<int64_t>(Itens.size()), 3) + " " + c.substr(44, 23) + " " +
                             c.substr(67, 3) + " " + std::to_string(total));
            return Ok();
        }
        if (Comeca(c, "02")) {
            const int64_t v = Num(c.substr(12, 12));
            if (Itens.empty() || v < 0) return Recusa(19);
            Itens.back() -= v;
            Desc += v;
            Jornal.push_back("DESCONTO ITEM " + std::to_string(v));
            return Ok();
        }
        if (Comeca(c, "04")) {
            const int64_t n = Num(c.substr(2, 3));
            if (n < 1 || n > static_cast<int64_t>(Itens.size())) return Recusa(83);
            Canc += Itens[static_cast<size_t>(n - 1)];
            // Set to zero, not erased, so the items after it keep their numbers: cancelling item 2
            // of 500, 300, 200 leaves 500, 0, 200 and adds 300 to Canc.
            Itens[static_cast<size_t>(n - 1)] = 0;
            Jornal.push_back("ITEM CANCELADO " + c.substr(2, 3));
            return Ok();
        }
        if (Comeca(c, "03") || Comeca(c, "11")) {
            if (Doc != docVenda) return Recusa(19);
            // The amount sits at the end: the last 12 characters for 03, the last 11 for 11.
            const int64_t v = Num(c.size() >= 11 ? c.substr(c.size() - (c[0] == '0' ? 12 : 11)) : std::string());
            if (v < 0) return Recusa(3);
            Desconto += c[0] == '0' ? v : -v;
            if (c[0] == '0') Desc += v;
            Jornal.push_back(std::string(c[0] == '0' ? "DESCONTO " : "ACRESCIMO ") + std::to_string(v));
            return Ok();
        }
        if (Comeca(c, "10")) {
            if (c.size() < 16) return Recusa(85);
            const int64_t v = Num(c.substr(4, 12));
            if (Doc == docNaoFiscal) {
                Pago += v;
                Jornal.push_back("PAGAMENTO " + c.substr(2, 2) + " " + std::to_string(v));
                return Ok();
            }
            if (Doc != docVenda && Doc != docPagamento) return Recusa(28);
            Pago += v;
            // The first payment ends the item phase: from now on 01, 03 and 11 are refused, while
            // further payments are accepted.
            Doc = docPagamento;
            Jornal.push_back("PAGAMENTO " + c.substr(2, 2) + " " + std::to_string(v));
            return Ok();
        }
        if (Comeca(c, "12")) {
            // Messages come in groups of 41 characters, of which the first is skipped: the texts
            // start at index 3, 44, 85 and so on.
            for (size_t i = 2; i + 1 < c.size(); i += 41) Jornal.push_back("MENSAGEM " + c.substr(i + 1, 40));
            if (Doc == docPagamento) {
                // With 1050 due and 1000 paid the close is refused and the document stays in
                // payment, so the missing 50 can still be sent.
                if (Pago < Subtotal()) return Recusa(59);
                GT += Subtotal();
                VB += Subtotal();
                ++Cupons;
                UltimoFechado = true;
                Fecha("CUPOM FECHADO");
                return Ok();
            }
            if (Doc == docNaoFiscal) { Fecha("NAO FISCAL FECHADO"); return Ok(); }
            if (Doc == docVinculado) { Fecha("VINCULADO FECHADO"); return Ok(); }
            return Recusa(28);
        }
        if (c == "05") {
            if (Doc == docVenda || Doc == docPagamento) {
                // A sale can be cancelled before money is entered or after it is closed, not in
                // between.
                if (Doc == docPagamento && Pago > 0) return Recusa(60);
                Canc += Subtotal();
            } else if (!UltimoFechado) {
                return Recusa(60);
            }
            ++Cancelamentos;
            UltimoFechado = false;
            Fecha("CUPOM CANCELADO");
            return Ok();
        }
        if (Comeca(c, "1900")) {
            if (Doc != docLivre) return Recusa(19);
            Doc = docVinculado;
            Jornal.push_back("VINCULADO " + c.substr(4));
            return Ok();
        }
        if (c == "19") {
            if (Doc != docLivre) return Recusa(19);
            Doc = docNaoFiscal;
            Pago = NaoFiscal = 0;
            return Ok();
        }
        if (Comeca(c, "07")) {
            if (Doc != docNaoFiscal) return Recusa(65);
            NaoFiscal += Num(c.substr(4, 12));
            Jornal.push_back("NAO FISCAL " + c.substr(2, 2) + " " + std::to_string(Num(c.substr(4, 12))));
            return Ok();
        }
        if (c == "13S") { Doc = docRelatorio; Jornal.push_back("RELATORIO GERENCIAL"); return Ok(); }
        if (Comeca(c, "089")) return Ok();
        if (Comeca(c, "080")) { Jornal.push_back("LINHA " + c.substr(3)); return Ok(); }
        if (c == "08") {
            if (Doc != docRelatorio) return Recusa(19);
            Fecha("RELATORIO FECHADO");
            return Ok();
        }
        if (c == "13N") { Jornal.push_back("LEITURA X"); ++COO; return Ok(); }
        if (c == "14N") {
            if (Cfg.FlagDia == 'S') return Recusa(45);
            ++CRZ;
            Cfg.FlagDia = ' ';
            Fecha(("REDUCAO Z " + std::to_string(CRZ)).c_str());
            return Ok();
        }
        // Logged only; Data() keeps using the computer's clock.
        if (Comeca(c, "35")) { Jornal.push_back("RELOGIO " + c.substr(2)); return Ok(); }
        if (!c.empty() && c.back() == '|') {
            // The first line goes out with this reply, the next ones one per ++, then .]} marks
            // the end; 41 drops what is left.
            Leitura.assign({c == "13|" ? "LEITURA X" : "MEMORIA FISCAL", "LINHA 2", "FIM"});
            const std::string l = Leitura.front();
            Leitura.pop_front();
            return Ok(l);
        }
        if (c == "++") {
            if (Leitura.empty()) return ".]}";
            const std::string l = Leitura.front();
            Leitura.pop_front();
            return Ok(l);
        }
        if (c == "41") { Leitura.clear(); return Ok(); }
        if ((Comeca(c, "15") && c.size() == 10) || (Comeca(c, "16") && c.size() == 14)) {
            Jornal.push_back("MEMORIA FISCAL " + c.substr(2));
            return Ok();
        }
        if (c == "36S" || c == "36N") {
            if ((c[2] == 'S') == Verao) return Recusa(c[2] == 'S' ? 75 : 76);
            Verao = c[2] == 'S';
            return Ok();
        }
        if (c == "5701S" || c == "5701N") { Cfg.Arredonda = c[4] == 'S'; return Ok(); }
        if (Comeca(c, "59") && c.size() >= 4) {
            if (c.substr(0, 4) == "5909") Jornal.push_back("CHEQUE " + c.substr(4));
            else Jornal.push_back("CHEQUE CAMPO " + c.substr(2, 2) + " " + c.substr(4));
            return Ok();
        }
        if (Comeca(c, "33") && c.size() == 9) {
            Cfg.Aliquotas.push_back(c.substr(2));
            return Ok();
        }
        if (Comeca(c, "37") && c.size() == 17) { Cfg.Formas.push_back(c.substr(2)); return Ok(); }
        if (Comeca(c, "38N") && c.size() == 18) {
            // Fifteen hyphens mark a free slot. Filling the first one keeps the others in place,
            // which matters since pages 7 to 9 list them in order; without one the name goes at
            // the end.
            auto livre = std::find(Cfg.Comprovantes.begin(), Cfg.Comprovantes.end(), std::string(15, '-'));
            if (livre != Cfg.Comprovantes.end()) *livre = c.substr(3);
            else Cfg.Comprovantes.push_back(c.substr(3));
            return Ok();
        }
        return Recusa(77);
    }
    std::string Totais;
};

TQuattroSim::TQuattroSim(TPtyPeer& peer) : TQuattroSim(peer, TConfig{}) {}

TQuattroSim::TQuattroSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    // The peer may outlive this object, so its handler holds a weak reference: once the simulator
    // is gone the handler returns without answering, instead of using freed state.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto s = fraco.lock();
        if (!s) return;
        // Held through Send(), which takes the peer's own lock, so the order is M first, then the
        // peer's lock. Code holding the peer's lock must not wait for M.
        std::lock_guard<std::mutex> lk(s->M);
        while (true) {
            const size_t ini = pendente.find("\x1b.");
            if (ini == std::string::npos) {
                // Bytes with no start of frame are noise, but an ESC at the very end may be the
                // first half of one and is kept.
                if (!pendente.empty() && pendente.back() != '\x1b') pendente.clear();
                return;
            }
            const size_t fim = pendente.find('}', ini);
            if (fim == std::string::npos) return;
            // For ESC.23} the start is 0 and the end 4, so two characters from index 2 give 23.
            const std::string cmd = pendente.substr(ini + 2, fim - ini - 2);
            pendente.erase(0, fim + 1);
            s->Comandos.push_back(cmd);
            std::string r = s->Responde(cmd);
            // Applies to the next reply of any kind, the 23 poll included, then switches itself
            // off; an empty reply does not use it up.
            if (s->Corte > 0 && !r.empty()) {
                r.resize(std::min(r.size(), s->Corte));
                s->Corte = 0;
            }
            if (!r.empty()) p.Send(r, 5);
        }
    });
}

TQuattroSim::~TQuattroSim() = default;

// Declares a guard that lives to the end of the method, so a returned copy is made before the lock
// is released.
#define QT_LOCK std::lock_guard<std::mutex> lk(FState->M)

std::vector<std::string> TQuattroSim::Comandos() const { QT_LOCK; return FState->Comandos; }
std::vector<std::string> TQuattroSim::ComandosSemConsulta() const {
    QT_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos) {
        const bool consulta = c == "23" || c == "28" || c == "22" || (c.size() == 4 && Comeca(c, "56")) ||
                              ((c.size() == 2 || c.size() == 3) && (Comeca(c, "27") || Comeca(c, "29")));
        if (!consulta) r.push_back(c);
    }
    return r;
}
std::vector<std::string> TQuattroSim::Jornal() const { QT_LOCK; return FState->Jornal; }
// Jornal is kept; only the list of commands is emptied.
void TQuattroSim::LimpaRegistro() { QT_LOCK; FState->Comandos.clear(); }
TQuattroSim::TDocumento TQuattroSim::Documento() const { QT_LOCK; return FState->Doc; }
// Still gives the last sale's figure after it closes, as the items are cleared by the next 17.
int64_t TQuattroSim::SubtotalCentavos() const { QT_LOCK; return FState->Subtotal(); }
int TQuattroSim::Cupons() const { QT_LOCK; return FState->Cupons; }
int TQuattroSim::Cancelamentos() const { QT_LOCK; return FState->Cancelamentos; }
// With dia at 'S' the 14N command is refused until the flag changes; x is just reported in the
// status.
void TQuattroSim::SetFlags(char dia, char x) {
    QT_LOCK;
    FState->Cfg.FlagDia = dia;
    FState->Cfg.FlagX = x;
}
// Holds one refusal at a time, so a second call replaces the first; an empty prefix disarms it.
// The 23 poll is answered too early to be refused this way.
void TQuattroSim::Recusa(const std::string& Prefixo, int Codigo, const std::string& Texto) {
    QT_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaCodigo = Codigo;
    FState->RecusaTexto = Texto;
}
void TQuattroSim::ProximaResposta(const std::string& bytes) { QT_LOCK; FState->Proximas.push_back(bytes); }
// While mute, commands are still logged in Comandos but not carried out, and 23 goes on answering.
void TQuattroSim::SetMudo(bool mudo) { QT_LOCK; FState->Mudo = mudo; }
void TQuattroSim::CortaProxima(size_t bytes) { QT_LOCK; FState->Corte = bytes; }
void TQuattroSim::SetPoucoPapel(bool pouco) { QT_LOCK; FState->PoucoPapel = pouco; }
void TQuattroSim::SetOcupado(int n) { QT_LOCK; FState->Ocupado = n; }

}  // namespace sim
