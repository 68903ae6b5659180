/*
 * Answers printer commands that arrive from a TPtyPeer. The handler installed by the constructor
 * cuts the pending bytes into frames and gives each command text to State::Responde, which answers
 * polls, readings and table pages itself and leaves the other commands to Executa. Executa moves
 * Doc from one document state to the next and returns a refusal text, or an empty string when it
 * accepted the command. The handler and the public methods share one State under its mutex, so
 * another thread can script replies and read totals meanwhile.
 */
#include "sim/SwedaSim.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "sim/PtyPeer.h"

namespace sim {

namespace {

// Gives exactly n digits: a short value gets zeros in front and a long one keeps its lowest
// digits, so 12345 in 4 places is "2345". A negative value is written as zeros, since a sign would
// not fit the numeric field.
std::string Zeros(int64_t v, size_t n) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), '0') + s;
}

// Cuts or blank-fills to exactly n characters, which keeps whatever follows the field at its fixed
// position.
std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

// Digits at [pos, pos+n) as a number; -1 when they are not all digits.
int64_t Digitos(const std::string& s, size_t pos, size_t n) {
    if (pos + n > s.size()) return -1;
    int64_t v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool Comeca(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

struct TSwedaSim::State {
    std::mutex M;
    TConfig Cfg;
    std::vector<std::string> Comandos;
    TDocumento Doc = docLivre;
    std::vector<int64_t> ItensCent;
    // Net of discounts and surcharges on the subtotal; a surcharge is subtracted here, so the
    // value can be negative and then raises Subtotal().
    int64_t Descontos = 0;
    int64_t Pago = 0;
    int64_t NaoFiscal = 0;
    int Cupons = 0;
    int Cancelamentos = 0;
    bool Gaveta = false;
    bool UltimoFechado = false;  // the last coupon was closed (it can still be cancelled)
    int Seq = 0;
    std::string UltimaSeq = "0000";
    std::string Proxima;
    bool TemProxima = false;
    std::string RecusaPrefixo, RecusaTexto;
    bool Mudo = false;
    TPapel Papel = papelOk;
    // Busy answers still owed to the poll "23"; Executa reloads it from PollsOcupado at each
    // printing command.
    int Ocupado = 0;
    int Polls = 0;

    int64_t Subtotal() const {
        int64_t t = -Descontos;
        for (int64_t i : ItensCent) t += i;
        return t;
    }
    // Position, counted from 1, of the document letter in the status answer: 7 for model letters
    // below 'F' whose version starts with '0', otherwise 10.
    size_t K() const { return Cfg.Letra < 'F' && !Cfg.Versao.empty() && Cfg.Versao[0] == '0' ? 7 : 10; }

    std::string Positiva(const std::string& dados) {
        ++Seq;
        UltimaSeq = Zeros(Seq % 10000, 4);
        return ".+" + UltimaSeq + dados + "}";
    }
    // Reading pages keep the page character at position 7.
    std::string Pagina(char pagina, const std::string& dados) {
        // "C" and three digits are as wide as a plain sequence number, so ".+C001" takes 6
        // characters and the page character comes next.
        UltimaSeq = "C" + Zeros(++Seq % 1000, 3);
        return ".+" + UltimaSeq + std::string(1, pagina) + dados + "}";
    }

    std::string Status() {
        char letra = 'C';
        std::string nome = "CAIXA";
        int64_t nf = 0, saldo = 0, sub = 0;
        switch (Doc) {
            case docLivre: break;
            case docVenda: letra = 'V'; nome = "VENDAS"; sub = saldo = Subtotal(); break;
            case docPagamento:
                // The balance stops at 0 when more than the subtotal was paid; 1050 with 1000 paid
                // leaves 50.
                letra = 'P'; nome = "VENDAS"; sub = Subtotal(); saldo = std::max<int64_t>(0, sub - Pago);
                break;
            case docNaoFiscal: letra = 'N'; nome = "N.FISCAL"; nf = NaoFiscal; break;
            case docVinculado: letra = 'N'; nome = "N.FISCAL"; nf = 1; break;
            case docRelatorio: letra = 'G'; nome = "N.FISCAL"; break;
            // No command leads to this document: it is only set through TConfig::Inicial, and "08"
            // ends it.
            case docLeituraX: letra = 'X'; nome = "LEIT. X"; break;
        }
        std::string r = ".+" + Zeros(++Seq % 10000, 4);
        UltimaSeq = r.substr(2, 4);
        // The 6 characters so far are filled with zeros up to the place before the letter: none
        // are added when K() is 7, three when it is 10.
        r.resize(K() - 1, '0');
        r += std::string(1, letra) + Pad(nome, 8) + "00";
        // Both layouts meet again here. With K() at 7 the text has 17 characters and gets three
        // zeros; with 10 it already has 20. The subtotal therefore starts at position 21 either
        // way, and the two flags land at 121 and 122.
        r.resize(20, '0');
        r += Zeros(sub, 12) + std::string(12, '0') + "!" + Data("%d%m%y%H%M") + "N" + std::string(40, '0') + Zeros(saldo, 12) +
             Zeros(nf, 12) + std::string(1, Cfg.FlagLeituraX) + std::string(1, Cfg.FlagDia) + "}";
        return r;
    }

    // The answer to one command text; empty: none.
    std::string Responde(const std::string& c) {
        // Recorded before anything can mute, replace or refuse the answer, so the log also holds
        // commands that were not executed.
        Comandos.push_back(c);
        // Polls come ahead of the mute, scripted reply and refusal checks: they are answered even
        // when Mudo is set, and they do not use up a reply meant for the next real command.
        if (c == "23") {
            ++Polls;
            if (Ocupado > 0) {
                --Ocupado;
                return ".-P006}";
            }
            return Cheque ? ".+0000}" : ".+0010}";
        }
        // A muted command is not executed, and a scripted reply stays armed for later.
        if (Mudo) return {};
        // The scripted reply stands in for the whole command: Executa does not run, so the
        // document and the totals stay as they were.
        if (TemProxima) {
            TemProxima = false;
            return Proxima;
        }
        if (!RecusaPrefixo.empty() && Comeca(c, RecusaPrefixo.c_str())) {
            // Clearing the prefix makes the refusal fire once; the refused command changes no
            // state.
            RecusaPrefixo.clear();
            return ".-0001" + RecusaTexto + "}";
        }
        if (c == "271") {
            // The buffer uses the positions of the whole answer, counted from 1. The first 7
            // belong to ".+", the sequence code and the page character, which Pagina adds, so
            // substr(7) hands over position 8 onwards.
            std::string d(125, ' ');
            Poe(d, 8, Data("%d%m%y"));
            Poe(d, 14, Zeros(Cupons + 1, 4));  // COO (above 0: ready)
            Poe(d, 20, Zeros(GrandeTotal, 17));
            Poe(d, 41, Zeros(CRZ, 4));
            Poe(d, 45, Zeros(VendaBruta, 12));
            d[124] = Cfg.Letra;
            return Pagina('1', d.substr(7));
        }
        if (c == "27G") {
            std::string d(30, ' ');
            Poe(d, 16, Zeros(CRO, 4));
            Poe(d, 28, Pad(Cfg.Versao, 3));
            return Pagina('G', d.substr(7));
        }
        if (c == "27H") {
            std::string d(82, ' ');
            Poe(d, 8, Pad(NumSerie, 21));
            // The padded serial number above reaches position 28, where this field starts, so this
            // one has to be written second.
            Poe(d, 28, Pad(Cfg.VersaoST, 12));
            Poe(d, 73, Zeros(Cupons + 1, 6));
            return Pagina('H', d.substr(7));
        }
        // Has to follow the three pages above, which it would otherwise answer with zeros.
        if (c.size() == 3 && Comeca(c, "27")) return Pagina(c[2], std::string(120, '0'));
        if (c.size() == 3 && Comeca(c, "29")) {
            const std::string t = Tabela(c[2]);
            if (t.empty()) return ".-0001^PAGINA INVALIDA}";
            UltimaSeq = "T" + Zeros(++Seq % 1000, 3);
            return ".+" + UltimaSeq + std::string(1, c[2]) + t + "}";
        }
        if (c == "13|" || (Comeca(c, "15") && c.find('|') != std::string::npos)) {
            // New lines replace unread ones, and "++" then fetches them one by one. With these two
            // queued, the third "++" gets the end mark ".]}".
            Serial = {"LINHA 1 DA LEITURA", "LINHA 2 DA LEITURA"};
            Comandos.back() = c;
            return Positiva("LEITURA X SERIAL");
        }
        if (c == "++") {
            if (Serial.empty()) return ".]}";
            const std::string l = Serial.front();
            Serial.erase(Serial.begin());
            return Positiva(l);
        }
        if (c == "28") return Status();
        if (c == "22" || c == "43") {
            ++Seq;
            return Gaveta ? ".+G000}" : ".+G001}";
        }
        // The readings and queries above still answer without paper. From here on nothing is
        // executed, and the reply repeats the stored sequence code instead of counting a new one.
        if (Papel == papelFim) return ".-P00500" + UltimaSeq + "}";
        const std::string erro = Executa(c);
        if (!erro.empty()) return ".-0001" + erro + "}";
        // With paper low the command has already run. The reply starts like the paper-out one but
        // carries a newly counted sequence number.
        if (Papel == papelPouco) {
            ++Seq;
            return ".-P00500" + Zeros(Seq % 10000, 4) + "}";
        }
        return Positiva("");
    }

    // Runs a command; the refusal text when the printer would not.
    std::string Executa(const std::string& c) {
        const bool impressao = Comeca(c, "17") || Comeca(c, "12") || Comeca(c, "05") || Comeca(c, "19") ||
                               Comeca(c, "13") || Comeca(c, "08") || Comeca(c, "14");
        // Set before the checks below, so a printing command that is refused also makes the next
        // polls answer busy.
        if (impressao) Ocupado = PollsOcupado;
        // The chain tests prefixes, so the exact or longer form must stand before the shorter one
        // that also matches it: "10" alone before "10" with data, "1900" before "19".
        if (Comeca(c, "17")) {
            if (Doc != docLivre) return "^CUPOM ABERTO";
            Doc = docVenda;
            ItensCent.clear();
            Descontos = Pago = 0;
            UltimoFechado = false;
        } else if (Comeca(c, "01")) {
            if (Doc != docVenda) return "^CUPOM NAO ABERTO";
            // The total fills indexes 31 to 42 and the '~' must follow at 43, which takes at least
            // 44 characters.
            if (c.size() < 44 || c[43] != '~') return "^PARAMETRO INVALIDO";
            const int64_t total = Digitos(c, 31, 12);
            if (total < 0) return "^PARAMETRO INVALIDO";
            ItensCent.push_back(total);
        } else if (Comeca(c, "02")) {
            if (Doc != docVenda || ItensCent.empty()) return "^SEM ITEM";
            const int64_t v = Digitos(c, c.size() - 12, 12);
            // The discount comes off the last item only and may not exceed what is left of it:
            // 1000 less 250 leaves 750, and a further 800 is refused.
            if (v < 0 || v > ItensCent.back()) return "^VALOR INVALIDO";
            ItensCent.back() -= v;
        } else if (Comeca(c, "04")) {
            const int64_t n = Digitos(c, 2, 3);
            if (Doc != docVenda || n < 1 || n > static_cast<int64_t>(ItensCent.size())) return "^ITEM INVALIDO";
            // Items are numbered from 1, so "04002" reaches index 1. The item is set to 0 rather
            // than erased, which keeps the numbers of later items; Itens() still counts it.
            ItensCent[static_cast<size_t>(n - 1)] = 0;
        } else if (Comeca(c, "03")) {
            if (Doc != docVenda) return "^CUPOM NAO ABERTO";
            const bool flag = c.back() == 'S';
            // A trailing 'S' moves the 12-digit amount one place to the left.
            const int64_t v = Digitos(c, c.size() - 12 - (flag ? 1 : 0), 12);
            if (v < 0) return "^PARAMETRO INVALIDO";
            Descontos += v;
        } else if (Comeca(c, "11")) {
            if (Doc != docVenda) return "^CUPOM NAO ABERTO";
            const int64_t v = Digitos(c, 8, 11);
            if (v < 0) return "^PARAMETRO INVALIDO";
            // Subtotal() subtracts Descontos, so items of 1000 with a surcharge of 50 give
            // Descontos -50 and a subtotal of 1050.
            Descontos -= v;
        } else if (c == "10") {
            if (Doc == docNaoFiscal) return {};
            if (Doc != docVenda) return "^CUPOM NAO ABERTO";
            Doc = docPagamento;
        } else if (Comeca(c, "10") && Doc == docNaoFiscal) {
            const int64_t v = Digitos(c, 4, 12);
            if (v < 0) return "^PARAMETRO INVALIDO";
            Pago += v;
        } else if (Comeca(c, "10")) {
            if (Doc != docVenda && Doc != docPagamento) return "^CUPOM NAO ABERTO";
            const int64_t v = Digitos(c, 4, 12);
            if (v < 0) return "^PARAMETRO INVALIDO";
            // The first payment totals the coupon by itself, without a separate "10"; from then on
            // items, discounts and surcharges are refused.
            Doc = docPagamento;
            Pago += v;
        } else if (Comeca(c, "12") && Estorno) {
            // Tested before the ordinary "12", which would refuse to run with no document open.
            // Doc is left alone.
            Estorno = false;  // closes the reversal of the linked receipts
        } else if (Comeca(c, "12")) {
            if (Doc == docVenda) return "^CUPOM NAO TOTALIZADO";
            if (Doc == docPagamento) {
                // Only a shortfall is refused, such as 1000 paid against 1050; paying more is
                // accepted. Items and Pago are kept after closing.
                if (Pago < Subtotal()) return "^PAGAMENTO INCOMPLETO";
                ++Cupons;
                GrandeTotal += Subtotal();
                VendaBruta += Subtotal();
                UltimoFechado = true;
            } else if (Doc == docLivre) {
                return "^SEM DOCUMENTO ABERTO";
            }
            Doc = docLivre;
        } else if (c == "05") {
            if (Doc != docVenda && Doc != docPagamento && !UltimoFechado) return "^CANCELAMENTO NAO PERMITIDO";
            ++Cancelamentos;
            Doc = docLivre;
            // Cleared so that a closed coupon can be cancelled once only; opening the next coupon
            // clears it too.
            UltimoFechado = false;
        } else if (Comeca(c, "1900")) {
            Doc = docVinculado;
        } else if (Comeca(c, "19")) {
            if (Doc != docLivre) return "^DOCUMENTO ABERTO";
            Doc = docNaoFiscal;
            NaoFiscal = 0;
            Pago = 0;
        } else if (Comeca(c, "07")) {
            if (Doc != docNaoFiscal) return "^NAO FISCAL NAO ABERTO";
            const int64_t v = Digitos(c, 4, 12);
            if (v < 0) return "^PARAMETRO INVALIDO";
            NaoFiscal += v;
        } else if (Comeca(c, "13S")) {
            if (Doc != docLivre) return "^DOCUMENTO ABERTO";
            Doc = docRelatorio;
        } else if (c == "08") {
            // Only the bare "08" closes the document; "080", "087" and "089" are accepted further
            // down without changing Doc.
            Doc = docLivre;
        } else if (Comeca(c, "14")) {
            if (Doc != docLivre) return "^DOCUMENTO ABERTO";
            ++CRZ;
            // Only the day's sales start again from 0; GrandeTotal runs on.
            VendaBruta = 0;
        } else if (c == "13N" || Comeca(c, "15") || Comeca(c, "16") || Comeca(c, "36") || c == "41" || c == "25") {
        } else if (Comeca(c, "080") || Comeca(c, "089") || c == "087" || Comeca(c, "35") || Comeca(c, "57") ||
                   c == "630") {
        } else if (c == "53") {
            Estorno = true;
        } else if (Comeca(c, "24")) {
            if (!Cheque) return "^CHEQUE NAO POSICIONADO";
            Cheque = false;
        } else if (Comeca(c, "44")) {
        } else if (Comeca(c, "39") || Comeca(c, "38N") || Comeca(c, "32")) {
            if (c.size() < 17) return "^PARAMETRO INVALIDO";
        } else if (Comeca(c, "33")) {
            // "33T011800" is valid: type letter, then six digits. Everything after "33" is stored
            // as one rate in the form that the table pages send.
            if (c.size() != 9 || (c[2] != 'T' && c[2] != 'S') || Digitos(c, 3, 6) < 0) return "^PARAMETRO INVALIDO";
            // Table pages '3', '4' and '5' have room for 4, 7 and 4 rates, 15 in all.
            if (Cfg.Aliquotas.size() >= 15) return "^TABELA CHEIA";
            Cfg.Aliquotas.push_back(c.substr(2));
        } else if (c == "21" || c == "42") {
            Gaveta = true;
        } else {
            return "^COMANDO INVALIDO";
        }
        return {};
    }

    int PollsOcupado = 0;
    bool Cheque = true;
    bool Estorno = false;  // "53" ran: the next "12" ends the reversal
    int CRZ = 0;
    int CRO = 1;
    int64_t GrandeTotal = 0;
    int64_t VendaBruta = 0;
    std::string NumSerie = "SW031300000000012345";
    std::vector<std::string> Serial;

    // Records of `tam` characters (blank-padded), from `de`, `n` of them, as one text.
    static std::string Registros(const std::vector<std::string>& v, size_t de, size_t n, size_t tam) {
        std::string r;
        // Beyond the end of the list a record is all blanks, so the page length does not depend on
        // how many entries exist.
        for (size_t i = de; i < de + n; ++i) r += Pad(i < v.size() ? v[i] : std::string(), tam);
        return r;
    }
    // The characters 8 on of a table page; empty for an unknown page.
    std::string Tabela(char pagina) const {
        std::vector<std::string> rates = Cfg.Aliquotas;
        rates.resize(15, "T000000");
        // Older models (letters below F): payment descriptions and their flags apart.
        const bool antiga = Cfg.Letra < 'F';
        auto Descricoes = [&](size_t de, size_t n) {
            std::string r;
            // Each payment form needs at least its flag character, because substr(1) on an empty
            // string throws.
            for (size_t i = de; i < de + n; ++i) r += Pad(i < Cfg.Formas.size() ? Cfg.Formas[i].substr(1) : "", 15);
            return r;
        };
        auto Flags = [&](size_t de, size_t n) {
            std::string r;
            for (size_t i = de; i < de + n; ++i) r += i < Cfg.Formas.size() ? Cfg.Formas[i].substr(0, 1) : " ";
            return r;
        };
        switch (pagina) {
            case '3': return std::string(41, ' ') + Registros(rates, 0, 4, 7);
            case '4': return Registros(rates, 4, 7, 7);
            case '5':
                // Three forms take 48 characters in both layouts: 45 of descriptions plus 3 flags,
                // or 3 records of 16.
                if (antiga) return Registros(rates, 11, 4, 7) + Descricoes(0, 3) + Flags(0, 3);
                return Registros(rates, 11, 4, 7) + Registros(Cfg.Formas, 0, 3, 16);
            case '6':
                if (antiga) return Descricoes(3, 7) + Flags(3, 7);
                return Registros(Cfg.Formas, 3, 7, 16);
            case 'Q': return Registros(Cfg.Formas, 10, 6, 16);
            case 'R': return Registros(Cfg.Formas, 16, 4, 16);
            case '7': case '8': case '9': case 'A': case 'B': case 'C': {
                // The page's place in this string selects its group of 8 types: 'A' is at index 3,
                // so its page starts at entry 24, counted from 0.
                const size_t idx = std::string("789ABC").find(pagina);
                return Registros(Cfg.CNFs, idx * 8, 8, 15);
            }
            case 'D': return Registros(Cfg.CNFs, 48, 4, 15);
            case 'M': return Registros(Cfg.RGs, 0, 8, 15);
            case 'N': return Registros(Cfg.RGs, 8, 8, 15);
            case 'O': return Registros(Cfg.RGs, 16, 8, 15);
            case 'P': return Registros(Cfg.RGs, 24, 6, 15);
            case 'H': return Pad(Cfg.CNPJ, 22) + std::string(37, ' ');
            case 'I': case 'J': case 'K': case 'L': return std::string(59, ' ');
            default: return {};
        }
    }

    static void Poe(std::string& pagina, size_t pos, const std::string& texto) {
        // Positions count from 1. The text overwrites what is there and has to fit inside the
        // page, or the page would grow.
        pagina.replace(pos - 1, texto.size(), texto);
    }
    static std::string Data(const char* fmt) {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char b[32];
        std::strftime(b, sizeof b, fmt, &tm);
        return b;
    }
};

TSwedaSim::TSwedaSim(TPtyPeer& peer) : TSwedaSim(peer, TConfig{}) {}

TSwedaSim::TSwedaSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    FState->Doc = FState->Cfg.Inicial;
    // The handler can outlive this object, so it holds a weak pointer; once the state is gone,
    // lock() fails and the bytes are left alone.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        for (;;) {
            // Bytes before a frame start are line noise: dropped.
            const size_t ini = pendente.find("\x1b.");
            if (ini == std::string::npos) {
                // A trailing ESC may be the first half of a frame start whose "." has not arrived
                // yet, so it is kept.
                if (!pendente.empty() && pendente.back() == '\x1b')
                    pendente.erase(0, pendente.size() - 1);
                else
                    pendente.clear();
                return;
            }
            const size_t fim = pendente.find('}', ini + 2);
            if (fim == std::string::npos) {
                // The frame is incomplete: it stays pending from its ESC onwards until more bytes
                // come.
                pendente.erase(0, ini);
                return;
            }
            const std::string cmd = pendente.substr(ini + 2, fim - ini - 2);
            pendente.erase(0, fim + 1);
            std::string r;
            bool cru = false;
            {
                std::lock_guard<std::mutex> g(st->M);
                // Must be read before Responde, which clears TemProxima, and under the same lock.
                // "23" is left out because a poll does not take the scripted reply.
                cru = st->TemProxima && cmd != "23";
                r = st->Responde(cmd);
            }
            // Sent after the lock is released, so the public methods need not wait for the write.
            // A scripted reply gets no CR LF added, and an empty answer sends nothing.
            if (!r.empty()) p.Send(cru ? r : r + "\r\n");
        }
    });
}

TSwedaSim::~TSwedaSim() = default;

// std::mutex is not recursive, so a method holding this lock must not call another public method
// that takes it.
#define SWEDA_LOCK std::lock_guard<std::mutex> g(FState->M)

std::vector<std::string> TSwedaSim::Comandos() const {
    SWEDA_LOCK;
    return FState->Comandos;
}
std::vector<std::string> TSwedaSim::ComandosSemConsulta() const {
    SWEDA_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (c != "23" && c != "28") r.push_back(c);
    return r;
}
void TSwedaSim::LimpaRegistro() {
    SWEDA_LOCK;
    FState->Comandos.clear();
}
TSwedaSim::TDocumento TSwedaSim::Documento() const {
    SWEDA_LOCK;
    return FState->Doc;
}
int64_t TSwedaSim::SubtotalCentavos() const {
    SWEDA_LOCK;
    // A closed coupon still gives its subtotal here until the next "17" clears the items.
    return FState->Subtotal();
}
int64_t TSwedaSim::PagoCentavos() const {
    SWEDA_LOCK;
    return FState->Pago;
}
int TSwedaSim::Itens() const {
    SWEDA_LOCK;
    return static_cast<int>(FState->ItensCent.size());
}
int TSwedaSim::Cupons() const {
    SWEDA_LOCK;
    return FState->Cupons;
}
int TSwedaSim::Cancelamentos() const {
    SWEDA_LOCK;
    return FState->Cancelamentos;
}
bool TSwedaSim::GavetaAberta() const {
    SWEDA_LOCK;
    return FState->Gaveta;
}
void TSwedaSim::ProximaResposta(const std::string& bytes) {
    SWEDA_LOCK;
    // Only one reply is held: a second call before the first is used replaces it.
    FState->Proxima = bytes;
    FState->TemProxima = true;
}
void TSwedaSim::Recusa(const std::string& Prefixo, const std::string& Texto) {
    SWEDA_LOCK;
    // An empty Prefixo disarms a refusal that has not fired yet.
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaTexto = Texto;
}
void TSwedaSim::SetMudo(bool mudo) {
    SWEDA_LOCK;
    FState->Mudo = mudo;
}
void TSwedaSim::SetPapel(TPapel papel) {
    SWEDA_LOCK;
    FState->Papel = papel;
}
void TSwedaSim::SetOcupado(int n) {
    SWEDA_LOCK;
    // Takes effect with the next printing command; a countdown already running is not changed.
    FState->PollsOcupado = n;
}
void TSwedaSim::SetFlags(char leituraX, char dia) {
    SWEDA_LOCK;
    FState->Cfg.FlagLeituraX = leituraX;
    FState->Cfg.FlagDia = dia;
}

void TSwedaSim::SetCheque(bool posicionado) {
    SWEDA_LOCK;
    FState->Cheque = posicionado;
}

#undef SWEDA_LOCK

}  // namespace sim
