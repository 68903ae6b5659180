/*
 * Converts between the driver's values and the text exchanged with the printer, without touching
 * the port itself. A command is wrapped by MontaFrame; the reply is tested for its end, trimmed by
 * LimpaResposta and sorted by ClassificaResposta into success, refusal or paper warning. A status
 * reply goes through LeStatus, whose result EstadoDoStatus turns into the printer's state. Long
 * readings are gathered by ColetaLeituraSerial, which does its exchanges through a function
 * supplied by the caller. Nothing is remembered between calls, so the previous sequence, the model
 * letter and the paid total come in as arguments.
 */
#include "ecf_drivers/BrioECFSwedaProtocolo.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf::sweda {

const char* const MsgVerifique =
    "\r\nVerifique:\r\n- A impressora está ligada ? \r\n- A tampa está aberta ?\r\n- Os cabos estão conectados ?";

// Command "28" becomes ESC, then ".28}".
std::string MontaFrame(const std::string& Comando) { return std::string{ESC, '.'} + Comando + "}"; }

std::string ComandoDoFrame(const std::string& Frame) {
    // A malformed frame and a frame with no command both give an empty string, so callers cannot
    // tell them apart.
    if (Frame.size() < 3 || Frame[0] != ESC || Frame[1] != '.' || Frame.back() != '}') return {};
    return Frame.substr(2, Frame.size() - 3);
}

bool RespostaCompleta(const std::string& Resposta) {
    const size_t n = Resposta.size();
    if (n < 3) return false;
    if (Resposta.compare(n - 3, 3, "}\r\n") == 0) return true;
    // Accepts a '}' that is last or followed by one more character, so a reply cut at "}\r"
    // already counts as complete. The "\n" that may then open the next reply is dropped by
    // LimpaResposta.
    return Resposta[n - 1] == '}' || Resposta[n - 2] == '}';
}

std::string LimpaResposta(const std::string& Resposta) {
    // The cast below matters: where char is signed, accented letters are negative and would be
    // skipped as if they were control characters.
    size_t i = 0;
    while (i < Resposta.size() && static_cast<unsigned char>(Resposta[i]) <= ' ') ++i;
    std::string r = Resposta.substr(i);
    while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
    // Silence is turned into a text starting with ".-", so ClassificaResposta reports it as a
    // refusal instead of finding nothing to classify.
    return r.empty() ? std::string(".-0001^TIMEOUT") : r;
}

// Positions count from 1. One outside the text, 0 included, gives a blank, so short replies can be
// read by position without a length check.
char Car(const std::string& S, size_t Pos) { return Pos >= 1 && Pos <= S.size() ? S[Pos - 1] : ' '; }

// Both ends are included and missing characters become blanks: positions 2 to 4 of "AB" give "B"
// and two blanks.
std::string Trecho(const std::string& S, size_t De, size_t Ate) {
    std::string r;
    for (size_t p = De; p <= Ate; ++p) r += Car(S, p);
    return r;
}

std::string TSwedaClassificacao::Mensagem() const { return Verifique ? Erro + MsgVerifique : Erro; }

// The prefixes are tested from the longest to the shortest, since ".-P00" also begins with ".-P"
// and ".-". A text with none of them comes back neither positive nor with an error.
TSwedaClassificacao ClassificaResposta(const std::string& R, char ModeloSweda, const std::string& SeqAnterior) {
    TSwedaClassificacao c;
    // The exact length separates this short notice from longer ".-P" replies. In ".-P002}" the
    // index 5 holds the '2', meaning the command was not sent.
    if (R.rfind(".-P00", 0) == 0 && R.size() == 7) {
        c.Verifique = true;
        if (R[5] == '2')
            c.Erro = "Comando não foi enviado a Impressora.";
        else if (R[5] == '6')
            c.Erro = "Não foi recebida a resposta da Impressora.";
    } else if (R.rfind(".-P", 0) == 0) {
        // For model 'B' the fifth character is blanked so that it cannot match a code below.
        const char d4 = Car(R, 4), d5 = ModeloSweda == 'B' ? ' ' : Car(R, 5), d6 = Car(R, 6);
        auto algum = [&](char x) { return d4 == x || d5 == x || d6 == x; };
        // When several codes are present, '1' wins over '2', and '2' over '6'.
        if (algum('1'))
            c.Erro = "Impressora fora de linha\r\n";
        else if (algum('2'))
            c.Erro = "Time-out de Transmissao\r\n";
        else if (algum('6'))
            c.Erro = "Impressora não está pronta para aceitar novo comando\r\n";
        c.Verifique = !c.Erro.empty();
        // Overrides the codes above. If characters 9 to 12 repeat the previous sequence, the paper
        // has run out; otherwise it is only a low paper warning, and an error found above is
        // discarded.
        if (d6 == '5') {
            if (Trecho(R, 9, 12) == SeqAnterior) {
                c.Erro = "FIM DE PAPEL";
            } else {
                c.Erro.clear();
                c.Verifique = false;
                c.PoucoPapel = true;
            }
        }
    } else if (R.rfind(".-", 0) == 0) {
        // Skips ".-" and four characters, and drops the closing one: ".-0012ERRO}" gives "ERRO".
        c.Erro = R.size() > 7 ? R.substr(6, R.size() - 7) : std::string();
        // A refusal must never pass for a success, however short its text.
        if (rtl::Trim(c.Erro).empty()) c.Erro = R;
    } else if (R.rfind(".+", 0) == 0) {
        c.Positiva = true;
        // The four characters after ".+", such as "0042" in ".+0042}". This is the form in which a
        // later call expects SeqAnterior.
        c.Sequencia = Trecho(R, 3, 6);
    }
    return c;
}

std::string SubModelo(char Letra) {
    switch (Letra) {
        case 'A': return "7000-III";
        case 'B': return "7000-I / 9000-I";
        case 'C': return "7000-II / 9000-IIE";
        case 'D': return "7000-IE / 9000-IE";
        case 'E': return "7000-IEE / 9000-II";
        case 'F': return "9000-IIIE";
        case 'G': return "ST1000";
        case 'H': return "ST100";
        case 'I': return "ST200";
        case 'J': return "ST120";
        default: return "???";
    }
}

// Letters below 'F' need the version to tell generations apart; 'F' and later letters decide by
// themselves, provided the version is a number other than zero.
TSwedaGeracao DetectaGeracao(char Letra, const std::string& Versao) {
    TSwedaGeracao g;
    if (Versao.empty() || Letra == ' ' || Letra == '\0') return g;
    std::string txt = rtl::Trim(Versao) == "1.A" ? std::string("1.0") : rtl::Trim(Versao);
    // StrToFloatDef reads the decimal mark of the current settings, so the printer's point is
    // replaced to parse alike under a comma locale.
    for (char& ch : txt)
        if (ch == '.') ch = rtl::FormatSettings().DecimalSeparator;
    const double valor = rtl::StrToFloatDef(txt, 0);
    // A version is a small number; anything the printer sends beyond that names no generation.
    if (!std::isfinite(valor) || std::fabs(valor) > 1e6) return g;
    // Keeps one decimal as an integer, so "1.0" gives 10 and "1.15" gives 11. The small addition
    // stops a product just under a whole number from being truncated one too low. Text that is not
    // a number became 0 and ends at the next test.
    const int v = static_cast<int>(std::trunc(valor * 10 + 1e-9));
    if (v == 0) return g;
    // Version 0.9 gives swdA, 1.0 and 1.1 both give swdB but with different flags, and 1.2 onwards
    // gives swdC.
    if (Letra < 'F') {
        if (v < 10) g = {swdA, true, " (A)"};
        else if (v == 10) g = {swdB, true, " (B)"};
        else if (v == 11) g = {swdB, false, " (B)"};
        else g = {swdC, false, " (C)"};
    } else if (Letra == 'F') {
        g = {swdD, false, " (D)"};
    } else {
        g = {swdST, false, " (ST)"};
    }
    return g;
}

// Sends Comando, then "++" for each further block until ".]}" arrives, and returns the text split
// into lines. "41" is sent when the exchange breaks off.
std::vector<std::string> ColetaLeituraSerial(const std::string& Comando,
                                             const std::function<std::string(const std::string&)>& Envia) {
    std::string buffer;
    try {
        buffer = Envia(Comando);
        // Searches the whole buffer, not just the last block, because the end mark may be split
        // between two blocks.
        while (buffer.find(".]}") == std::string::npos) {
            std::string bloco;
            try {
                bloco = Envia("++");
            } catch (const std::exception&) {
                // A failed continuation ends the reading but keeps the blocks already received. If
                // this command fails too, the outer handler takes over and the caller gets an
                // exception instead of partial lines.
                Envia("41");
                break;
            }
            buffer += bloco;
            if (bloco.find(".]}") != std::string::npos) break;
        }
    } catch (...) {
        // Tries to end the reading at the printer as well; a second failure is ignored so that the
        // first is the one rethrown.
        try {
            Envia("41");
        } catch (const std::exception&) {
        }
        throw;
    }
    // Done before the split, since the '}' of the mark would otherwise produce an extra line.
    for (size_t p; (p = buffer.find(".]}")) != std::string::npos;) buffer.erase(p, 3);
    std::vector<std::string> linhas;
    while (!buffer.empty()) {
        // Text after the last '}' still becomes a line, ending at the end of the buffer.
        const size_t E = std::min(buffer.find('}'), buffer.size());
        const size_t ini = buffer.find(".+");
        // Skips ".+" and the four sequence characters when they open a reply before this '}':
        // ".+0007LINHA 1}" gives "LINHA 1". Lines without that header keep their full text.
        const size_t de = ini == std::string::npos || ini > E ? 0 : ini + 6;
        linhas.push_back(de < E ? buffer.substr(de, E - de) : std::string());
        buffer.erase(0, E + 1);
    }
    return linhas;
}

namespace {
double Valor(const std::string& digitos) {
    const std::string d = rtl::Trim(digitos);
    if (!rtl::StrIsNumber(d)) return 0;
    // "000000012345" becomes 123.45. The fields passed here are 12 characters wide, well within
    // what stoll can hold.
    return rtl::RoundTo(static_cast<double>(std::stoll(d)) / 100.0, -2);
}
}  // namespace

// Decodes by position. The document fields count from the start of the reply, the others from the
// '!' in it, so the two groups can shift independently.
TSwedaStatus LeStatus(const std::string& R, TBrioECFSwedaVersao Versao) {
    TSwedaStatus s;
    // The document fields begin three positions later for generations after swdA.
    const size_t k = Versao <= swdA ? 7 : 10;
    s.TipoDocumento = static_cast<char>(std::toupper(static_cast<unsigned char>(Car(R, k))));
    s.NomeDocumento = rtl::Trim(rtl::UpperCase(Trecho(R, k + 1, k + 8)));
    s.CodigoDocumento = rtl::Trim(rtl::UpperCase(Trecho(R, k + 9, k + 10)));
    const size_t bang = R.find('!');
    // The document fields are already filled, but Valido stays false and EstadoDoStatus answers
    // estDesconhecido.
    if (bang == std::string::npos) return s;
    // The position of '!' counted from 1, as Car and Trecho expect.
    const size_t P = bang + 1;
    s.Valido = true;
    // These positions are unsigned, so with '!' too near the start the subtraction would wrap to a
    // huge number; the subtotal is then taken as 0.
    s.Subtotal = P > 24 ? Valor(Trecho(R, P - 24, P - 13)) : 0;
    s.DataHora = Trecho(R, P + 1, P + 10);
    s.HorarioVerao = Car(R, P + 11) == 'S';
    s.SaldoAPagar = Valor(Trecho(R, P + 52, P + 63));
    s.ValorNaoFiscal = Valor(Trecho(R, P + 64, P + 75));
    s.FlagLeituraX = Car(R, P + 76);
    s.FlagDia = Car(R, P + 77);
    return s;
}

// The order of the tests is the rule: an earlier match hides the later ones, so a new state must
// be inserted with care.
TBrioECFEstado EstadoDoStatus(const TSwedaStatus& s, double TotalPago) {
    if (!s.Valido) return estDesconhecido;
    if (s.TipoDocumento == 'C' || s.TipoDocumento == 'E') {
        // With document type 'C' or 'E' the day flag is looked at first, so a blocked day or a
        // pending Z hides a pending X.
        if (s.FlagDia == 'S') return estBloqueada;
        if (s.FlagDia == 'F') return estRequerZ;
        if (s.FlagLeituraX == 'F') return estRequerX;
        return estLivre;
    }
    if (s.NomeDocumento == "N.FISCAL") return s.ValorNaoFiscal > 0 ? estNaoFiscal : estRelatorio;
    if (s.NomeDocumento == "LEIT. X") return estRelatorio;
    // A total of 0 counts as payment started; only a negative one lets the tests below decide.
    if (TotalPago >= 0) return estPagamento;
    // Catches a payment under way from the printer's own figures: subtotal 50.00 with 20.00 left
    // to pay means payment, while 50.00 with 50.00 left goes on to the sale test.
    if (s.Subtotal != 0 && s.Subtotal != s.SaldoAPagar) return estPagamento;
    if (s.NomeDocumento == "VENDAS") return estVenda;
    return estDesconhecido;
}

}  // namespace ecf::sweda
