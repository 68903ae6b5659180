/*
 * Simulates a FiscNET fiscal printer that talks in text frames of the form
 * {sequence;command;parameters;size}. The handler given to the peer cuts frames out of the
 * incoming bytes, checks their syntax and size, splits the parameters and passes the command to
 * State::Responde. That method checks the command against the fiscal state, updates state,
 * counters and configured tables, and returns a reply frame with code 0 or an error code. Each
 * frame is logged before the answer goes out, and the silence and canned-reply settings act only
 * after the command has run. One mutex in State covers the handler's work and the public
 * accessors.
 */
#include "sim/FiscNETSim.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

// Accepts digits only, so an empty text, a sign or a blank fails. The handler relies on this
// before it calls std::stoul, which would throw on text without a number.
bool Numero(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Returns -1 for a character that is no hex digit; Desescapa uses that to leave a broken \x
// sequence alone.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Desescapa(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '"') {
            r += '"';
            ++i;
        } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
            r += '\\';
            ++i;
        } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && Hex(s[i + 2]) >= 0 && Hex(s[i + 3]) >= 0) {
            r += static_cast<char>(Hex(s[i + 2]) * 16 + Hex(s[i + 3]));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Reverse of Desescapa for reply values: quotes and backslashes get a backslash, and bytes below
// 32 or above 127 become \x with two hex digits, so byte 0xE9 goes out as \xE9.
std::string Escapa(const std::string& s) {
    static const char* const hx = "0123456789ABCDEF";
    std::string r;
    for (const char c : s) {
        // Without the unsigned copy a byte above 127 could be negative and index outside the digit
        // table.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (b < 32 || b > 127) {
            r += "\\x";
            r += hx[b >> 4];
            r += hx[b & 15];
        } else {
            r += c;
        }
    }
    return r;
}

// Name=value items separated by blanks; quoted and #-delimited values may hold blanks.
bool LeParams(const std::string& s, std::map<std::string, std::string>& out) {
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        const size_t eq = s.find('=', i);
        // Text without a "=" fails the whole list, though the pairs read before it stay in `out`.
        if (eq == std::string::npos) return false;
        const std::string nome = s.substr(i, eq - i);
        size_t j = eq + 1;
        std::string valor;
        if (j < s.size() && (s[j] == '"' || s[j] == '#')) {
            const char d = s[j];
            size_t k = j + 1;
            while (k < s.size() && s[k] != d) k += (d == '"' && s[k] == '\\') ? 2 : 1;
            // Inside quotes the scan jumps two characters at a backslash, so an escaped quote does
            // not end the value. That jump can land past the end, hence >= for a value that is not
            // closed.
            if (k >= s.size()) return false;
            // Only quoted values are unescaped; those between # are taken literally.
            valor = d == '"' ? Desescapa(s.substr(j + 1, k - j - 1)) : s.substr(j + 1, k - j - 1);
            i = k + 1;
        } else {
            const size_t k = s.find(' ', j);
            valor = s.substr(j, k == std::string::npos ? std::string::npos : k - j);
            i = k == std::string::npos ? s.size() : k;
        }
        // When a name is repeated the last value wins.
        out[nome] = valor;
    }
    return true;
}

// The size counts everything from "{" up to, but not including, the ";" before it. Sequence 1,
// code 0 and no parameters give "{1;0;" with 5 characters, so the frame is {1;0;;5}.
std::string Frame(const std::string& seq, int codigo, const std::string& params) {
    const std::string s = "{" + seq + ";" + std::to_string(codigo) + ";" + params;
    return s + ";" + std::to_string(s.size()) + "}";
}

// Only `circ` is escaped; `nome` goes in as given and must hold no quote or backslash.
std::string Erro(const std::string& seq, int codigo, const std::string& nome, const std::string& circ) {
    return Frame(seq, codigo, "NomeErro=\"" + nome + "\" Circunstancia=\"" + Escapa(circ) + "\"");
}

}  // namespace

// Shared by the simulator and the peer's handler. Responde takes no lock itself and expects the
// caller to hold M.
struct TFiscNETSim::State {
    mutable std::mutex M;
    TConfig Cfg;
    std::vector<TComando> Comandos;
    // Values used below: 1 with no document open, 2 coupon open, 4 after a subtotal change, 8
    // while paying, 64 for a management or credit/debit document, 128 for a non-fiscal coupon.
    int Estado = 1;
    int Itens = 0;
    // Grows with each accepted EncerraDocumento, whatever kind of document it closes.
    int Cupons = 0;
    int COO = 100;
    std::string Proxima;
    bool TemProxima = false;
    struct TRecusa {
        std::string Nome;
        int Codigo;
        std::string NomeErro;
        int Vezes;
    };
    // Used-up entries stay in the list with Vezes at 0 and are passed over.
    std::vector<TRecusa> Recusas;
    bool Mudo = false;
    // Report pieces still to be fetched, one for each LeImpressao.
    std::vector<std::string> Pendente;

    std::string Responde(const std::string& seq, const TComando& c) {
        // Refusals come before anything else, so a refused command changes no fiscal state.
        // Several entries for one name are used up in the order they were added.
        for (auto& r : Recusas)
            if (r.Vezes > 0 && r.Nome == c.Nome) {
                --r.Vezes;
                return Erro(seq, r.Codigo, r.NomeErro, "Recusado pelo simulador");
            }
        const std::string& n = c.Nome;
        auto ok = [&](const std::string& p = {}) { return Frame(seq, 0, p); };
        auto estado = [&](int exigido) { return Estado == exigido; };
        auto foraDeEstado = [&] { return Erro(seq, 8007, "ErroCMDEstadoInvalido", "Comando fora de sequencia"); };

        if (n == "LeInteiro") {
            const std::string r = c.Param("NomeInteiro");
            int v = 0;
            // EstadoFiscal and COO are answered from the live state first, so entries of the same
            // name in Cfg.Inteiros have no effect.
            if (r == "EstadoFiscal") v = Estado;
            else if (r == "COO") v = COO;
            else if (Cfg.Inteiros.count(r)) v = Cfg.Inteiros[r];
            else return Erro(seq, 1002, "ErroProtNomeRegistrador", "Registrador inexistente");
            return ok("ValorInteiro=" + std::to_string(v));
        }
        if (n == "LeTexto") {
            const std::string r = c.Param("NomeTexto");
            std::string v;
            if (r == "VersaoSW") v = Cfg.Versao;
            else if (r == "Marca") v = Cfg.Marca;
            else if (r == "Modelo") v = Cfg.Modelo;
            else if (r == "TextoLivre") v = Cfg.TextoLivre;
            else if (Cfg.Textos.count(r)) v = Cfg.Textos[r];
            else return Erro(seq, 1002, "ErroProtNomeRegistrador", "Registrador inexistente");
            return ok("ValorTexto=\"" + Escapa(v) + "\"");
        }
        if (n == "LeMoeda") {
            const std::string r = c.Param("NomeDadoMonetario");
            // An unknown name with an index, such as "X[3]", gets the out-of-range error; one
            // without "[" gets the unknown-register error.
            if (!Cfg.Moedas.count(r))
                return r.find('[') != std::string::npos
                           ? Erro(seq, 11017, "ErroProtIndiceForaFaixa", "Indice fora da faixa")
                           : Erro(seq, 1002, "ErroProtNomeRegistrador", "Registrador inexistente");
            return ok("ValorMoeda=" + Cfg.Moedas[r]);
        }
        if (n == "LeIndicador") {
            const std::string r = c.Param("NomeIndicador");
            // These two are answered as quoted text under another parameter name, and they read as
            // 0 when not configured instead of failing.
            if (r == "DiaAberto" || r == "DiaFechado")
                return ok("ValorTextoIndicador=\"" + std::to_string(Cfg.Indicadores[r]) + "\"");
            if (!Cfg.Indicadores.count(r)) return Erro(seq, 1002, "ErroProtNomeRegistrador", "Indicador inexistente");
            return ok("ValorNumericoIndicador=" + std::to_string(Cfg.Indicadores[r]));
        }
        // Looks up an entry by its numeric code and answers the code followed by the stored text,
        // which must already be in Name=value form. A code that is not a number reads as 0.
        auto tabela = [&](const std::map<int, std::string>& t, const char* param, int cod, const char* erro) {
            const int i = std::atoi(c.Param(param).c_str());
            auto it = t.find(i);
            if (it == t.end()) return Erro(seq, cod, erro, "Indice nao carregado");
            return ok(std::string(param) + "=" + std::to_string(i) + " " + it->second);
        };
        if (n == "LeAliquota")
            return tabela(Cfg.Aliquotas, "CodAliquotaProgramavel", 8011, "ErroCMDAliquotaNaoCarregada");
        if (n == "LeMeioPagamento")
            return tabela(Cfg.MeiosPagamento, "CodMeioPagamentoProgram", 8014, "ErroCMDFormaPagamentoIndefinida");
        if (n == "LeNaoFiscal") return tabela(Cfg.NaoFiscais, "CodNaoFiscal", 8015, "ErroCMDNaoFiscalIndefinido");
        if (n == "EmiteLeituraX" || n == "EmiteReducaoZ" || n == "EmiteLeituraMF" || n == "EmiteLeituraFitaDetalhe") {
            if (!estado(1)) return foraDeEstado();
            // Loads the whole configured text for later reading, replacing what was left of an
            // earlier report. With another Destino the pending pieces stay untouched.
            if (c.Param("Destino") == "S") Pendente = Cfg.Impressao;
            return ok();
        }
        if (n == "LeImpressao") {
            std::string parte;
            // Hands out the front piece and removes it. Once none is left the text is empty and
            // the code still 0, so a reader can stop there.
            if (!Pendente.empty()) {
                parte = Pendente.front();
                Pendente.erase(Pendente.begin());
            }
            return ok("TextoImpressao=\"" + Escapa(parte) + "\"");
        }
        if (n == "LeData" || n == "LeHora") {
            const std::string r = c.Param(n == "LeData" ? "NomeData" : "NomeHora");
            // Dates and times share one table, so a name found by LeData is found by LeHora too;
            // only the name of the reply parameter differs.
            if (!Cfg.Datas.count(r)) return Erro(seq, 11000, "ErroProtNomeRegistrador", "Registrador inexistente");
            return ok(std::string(n == "LeData" ? "ValorData" : "ValorHora") + "=#" + Cfg.Datas[r] + "#");
        }
        auto gerencial = [&] {
            const int cod = std::atoi(c.Param("CodGerencial").c_str());
            return std::find(Cfg.Gerenciais.begin(), Cfg.Gerenciais.end(), cod) != Cfg.Gerenciais.end();
        };
        if (n == "LeGerencial")
            return gerencial() ? ok("CodGerencial=" + c.Param("CodGerencial") + " NomeGerencial=\"X\"")
                               : Erro(seq, 8020, "ErroCMDGerencialNaoDefinido", "Gerencial nao definido");
        if (n == "DefineGerencial") {
            // Without a code the list's length is used: with two reports defined, the new one gets
            // 2.
            const int cod = c.Tem("CodGerencial") ? std::atoi(c.Param("CodGerencial").c_str())
                                                  : static_cast<int>(Cfg.Gerenciais.size());
            Cfg.Gerenciais.push_back(cod);
            return ok("CodGerencial=" + std::to_string(cod));
        }
        // Definitions: the given code, or the next free one when none (or -1) is given.
        auto define = [&](std::map<int, std::string>& t, const char* param, const std::string& resto) {
            // A given code overwrites the entry it names. Otherwise the search starts at 0 and
            // takes the lowest gap: with 0, 1 and 3 in use the new code is 2.
            int cod = c.Tem(param) ? std::atoi(c.Param(param).c_str()) : -1;
            if (cod < 0)
                for (cod = 0; t.count(cod); ++cod) {
                }
            t[cod] = resto;
            return ok(std::string(param) + "=" + std::to_string(cod));
        };
        // The definition is stored as the text that LeAliquota sends back, so the "t" of the
        // command is turned into "Y" here and anything else into "N".
        if (n == "DefineAliquota")
            return define(Cfg.Aliquotas, "CodAliquotaProgramavel",
                          "AliquotaICMS=" + std::string(c.Param("AliquotaICMS") == "t" ? "Y" : "N") +
                              " PercentualAliquota=" + c.Param("PercentualAliquota"));
        if (n == "DefineMeioPagamento")
            return define(Cfg.MeiosPagamento, "CodMeioPagamentoProgram",
                          "NomeMeioPagamento=\"" + Escapa(c.Param("NomeMeioPagamento")) +
                              "\" PermiteVinculado=" + (c.Param("PermiteVinculado") == "t" ? "Y" : "N"));
        if (n == "DefineNaoFiscal")
            return define(Cfg.NaoFiscais, "CodNaoFiscal", "NomeNaoFiscal=\"" + Escapa(c.Param("NomeNaoFiscal")) + "\"");
        if (n == "AbreGerencial" || n == "AbreCreditoDebito") {
            if (!estado(1)) return foraDeEstado();
            // Only the management report needs a defined code. The check comes before the state
            // and COO change, so a refusal leaves both alone.
            if (n == "AbreGerencial" && !gerencial())
                return Erro(seq, 8020, "ErroCMDGerencialNaoDefinido", "Gerencial nao definido");
            Estado = 64;
            ++COO;
            return ok();
        }
        if (n == "AcertaHorarioVerao") {
            // Stored as an indicator, so LeIndicador reads the new value back.
            Cfg.Indicadores["HorarioVerao"] = std::atoi(c.Param("EntradaHV").c_str());
            return ok();
        }
        if (n == "ReinicializaEquipamento") {
            // Drops any open document without counting it in Cupons.
            Estado = 1;
            return ok();
        }
        if (n == "AvancaPapel" || n == "CortaPapel" || n == "ChancelaCheque") return ok();
        if (n == "EscreveTexto") {
            // Mirrors LeTexto, which reads TextoLivre from its own field and not from Textos.
            if (c.Param("NomeTexto") == "TextoLivre") Cfg.TextoLivre = c.Param("ValorTexto");
            else Cfg.Textos[c.Param("NomeTexto")] = c.Param("ValorTexto");
            return ok();
        }
        if (n == "AbreCupomFiscal") {
            if (!estado(1)) return foraDeEstado();
            Estado = 2;
            Itens = 0;
            ++COO;
            return ok();
        }
        if (n == "VendeItem" || n == "VendaDeItem") {
            if (!estado(2)) return foraDeEstado();
            // The state is checked before the parameters, so a sale outside an open coupon gets
            // the state error even when parameters are missing too.
            if (!c.Tem("CodAliquota") || !c.Tem("PrecoUnitario") || !c.Tem("Quantidade"))
                return Erro(seq, 1004, "ErroProtParametroAusente", "Parametro obrigatorio ausente");
            ++Itens;
            return ok();
        }
        if (n == "AcresceItemFiscal" || n == "CancelaItemFiscal")
            return estado(2) && Itens > 0 ? ok() : foraDeEstado();
        if (n == "AcresceSubtotal") {
            // Moving to 4 ends the sale of items, since VendeItem needs exactly 2; further
            // subtotal changes are still accepted.
            if (Estado != 2 && Estado != 4) return foraDeEstado();
            Estado = 4;
            return ok();
        }
        if (n == "PagaCupom") {
            // A non-fiscal coupon stays at 128 when paid, so EmiteItemNaoFiscal is still accepted
            // afterwards. A fiscal coupon goes to 8, where more payments may follow but no items
            // or subtotal changes.
            if (Estado == 128) return ok();
            if (Estado != 2 && Estado != 4 && Estado != 8) return foraDeEstado();
            Estado = 8;
            return ok();
        }
        if (n == "ImprimeTexto" || n == "IdentificaConsumidor") return ok();
        if (n == "EncerraDocumento") {
            // Closes a document in any state but 1; amounts are not tracked, so an unpaid coupon
            // closes as well.
            if (Estado == 1) return foraDeEstado();
            Estado = 1;
            ++Cupons;
            return ok();
        }
        if (n == "CancelaCupom") {
            // Accepted in every state, and neither Cupons nor COO changes.
            Estado = 1;
            return ok();
        }
        if (n == "AbreCupomNaoFiscal") {
            if (!estado(1)) return foraDeEstado();
            Estado = 128;
            ++COO;
            return ok();
        }
        if (n == "EmiteItemNaoFiscal") return estado(128) ? ok() : foraDeEstado();
        if (n == "EstornaCreditoDebito") {
            const int coo = std::atoi(c.Param("COO").c_str());
            // An empty CCDs list accepts any COO; otherwise the number must be in it.
            if (!Cfg.CCDs.empty() && std::find(Cfg.CCDs.begin(), Cfg.CCDs.end(), coo) == Cfg.CCDs.end())
                return Erro(seq, 8039, "ErroCMDCOOInvalido", "COO invalido");
            Estado = 64;  // the reversal receipt stays open until EncerraDocumento
            return ok();
        }
        if (n == "AbreGaveta") return ok();
        // Reached by a name that none of the branches above handles.
        return Erro(seq, 1001, "ErroProtComandoInexistente", "Comando inexistente");
    }
};

TFiscNETSim::TFiscNETSim(TPtyPeer& peer) : TFiscNETSim(peer, TConfig{}) {}

TFiscNETSim::TFiscNETSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    // emplace adds these defaults only where the caller's configuration has no such entry.
    FState->Cfg.Inteiros.emplace("Indicadores", 0);
    FState->Cfg.Inteiros.emplace("TipoUltimoDocEmitido", 3);
    for (const char* i : {"SensorGaveta", "SensorPoucoPapel", "HorarioVerao", "SensorCheque"})
        FState->Cfg.Indicadores.emplace(i, 0);
    // Through the weak pointer the handler does not keep State alive, and it returns at once after
    // the simulator is destroyed.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        for (;;) {
            // Bytes before "{" are noise and are dropped; without any "{" the whole buffer goes.
            const size_t ini = pendente.find('{');
            if (ini == std::string::npos) {
                pendente.clear();
                return;
            }
            const size_t fim = pendente.find('}', ini);
            // The frame is still incomplete: its start is kept at the front of the buffer for the
            // next call.
            if (fim == std::string::npos) {
                pendente.erase(0, ini);
                return;
            }
            const std::string frame = pendente.substr(ini, fim - ini + 1);
            pendente.erase(0, fim + 1);

            // Locked for one frame at a time, and held while the answer is sent.
            std::lock_guard<std::mutex> g(st->M);
            TComando c;
            c.Frame = frame;
            const std::string corpo = frame.substr(1, frame.size() - 2);
            // The last ";" sets off the size, the first two enclose the command name. In
            // {1;LeInteiro;NomeInteiro="COO";30} they stand at 29, 1 and 11 of the text without
            // braces.
            const size_t ult = corpo.rfind(';');
            const size_t p1 = corpo.find(';');
            const size_t p2 = p1 == std::string::npos ? std::string::npos : corpo.find(';', p1 + 1);
            std::string seq = p1 == std::string::npos ? std::string("0") : corpo.substr(0, p1);
            std::string resposta;
            // Requires three separate ";" and a numeric sequence. When the sequence cannot be
            // read, the error goes out under 0.
            if (ult == std::string::npos || p2 == std::string::npos || ult <= p2 || !Numero(seq)) {
                resposta = Erro(Numero(seq) ? seq : "0", 1000, "ErroProtSintaxe", "Comando mal formado");
            } else if (!Numero(corpo.substr(ult + 1)) || std::stoul(corpo.substr(ult + 1)) != ult + 1) {
                // The stated size has to be `ult` + 1, the characters before the last ";" with the
                // opening brace included. This is the count that Frame writes.
                resposta = Erro(seq, 1003, "ErroProtTamanho", "Tamanho do comando incorreto");
            } else {
                c.Nome = corpo.substr(p1 + 1, p2 - p1 - 1);
                if (!LeParams(corpo.substr(p2 + 1, ult - p2 - 1), c.Params))
                    resposta = Erro(seq, 1000, "ErroProtSintaxe", "Parametros mal formados");
                else
                    resposta = st->Responde(seq, c);
            }
            // Malformed frames are logged too, with their raw text in Frame.
            st->Comandos.push_back(c);
            // Silence holds back only the answer: the command has already changed the state, and a
            // canned reply stays armed.
            if (st->Mudo) continue;
            if (st->TemProxima) {
                st->TemProxima = false;
                // Replaces the finished reply byte for byte, whatever the command did.
                resposta = st->Proxima;
            }
            p.Send(resposta);
        }
    });
}

TFiscNETSim::~TFiscNETSim() = default;

std::vector<TFiscNETSim::TComando> TFiscNETSim::Comandos() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Comandos;
}

std::vector<std::string> TFiscNETSim::Documento() const {
    std::lock_guard<std::mutex> g(FState->M);
    std::vector<std::string> r;
    // rfind with position 0 tests only the start of the name, so reading commands, which begin
    // with "Le", are left out and the rest keep their order.
    for (const auto& c : FState->Comandos)
        if (c.Nome.rfind("Le", 0) != 0) r.push_back(c.Nome);
    return r;
}

// Empties only the log; fiscal state, counters and armed refusals stay.
void TFiscNETSim::LimpaRegistro() {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Comandos.clear();
}

int TFiscNETSim::EstadoFiscal() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Estado;
}

int TFiscNETSim::Itens() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Itens;
}

int TFiscNETSim::Cupons() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->Cupons;
}

int TFiscNETSim::COO() const {
    std::lock_guard<std::mutex> g(FState->M);
    return FState->COO;
}

// Forces the state alone; the item count and COO keep their values.
void TFiscNETSim::SetEstadoFiscal(int v) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Estado = v;
}

void TFiscNETSim::SetInteiro(const std::string& nome, int v) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Cfg.Inteiros[nome] = v;
}

// There is one slot, so a second call before the next answer replaces the first.
void TFiscNETSim::ProximaResposta(const std::string& bytes) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Proxima = bytes;
    FState->TemProxima = true;
}

// Adds to the refusals already armed; each matching command uses up one of `Vezes`.
void TFiscNETSim::Recusa(const std::string& Nome, int Codigo, const std::string& NomeErro, int Vezes) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Recusas.push_back({Nome, Codigo, NomeErro, Vezes});
}

void TFiscNETSim::SetMudo(bool mudo) {
    std::lock_guard<std::mutex> g(FState->M);
    FState->Mudo = mudo;
}

}  // namespace sim
