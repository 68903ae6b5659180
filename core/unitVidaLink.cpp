/*
 * Talks to the VIDALINK program through text files: a request is written to the sending folder and
 * the answer is awaited under the same name in the answer folder. VerificaAutorizacao makes two
 * such exchanges, an activity test and a query, and fills Solicitacao from the second.
 * ConfirmaVenda then sends the items held there as a sale and keeps the receipt in the same
 * object, so the verification has to come first. FSequencia goes out with each request and must
 * come back in the answer's header.
 */
#include "core/unitVidaLink.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

const char* const kTeste = "TesteDeAtividade.txt";
const char* const kConsulta = "Consulta.txt";
const char* const kVenda = "Venda.txt";
const char* const kCR = "\r";

void Mostra(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }

// Columns counted from 1, as the layout of the answers gives them.
std::string Col(const std::string& linha, size_t de, size_t ate) {
    // A line that ends before the first column gives an empty text, where substr could throw; one
    // that ends inside the range gives the part it has.
    if (linha.size() < de) return {};
    return linha.substr(de - 1, ate - de + 1);
}

// An empty text counts as no number, which keeps std::stoi and std::stoll from throwing on a blank
// field.
bool SoDigitos(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string PrimeiraLinha(const std::string& texto) {
    const size_t fim = texto.find_first_of("\r\n");
    return fim == std::string::npos ? texto : texto.substr(0, fim);
}

bool LeArquivo(const std::string& caminho, std::string& texto, std::string& erro) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) {
        erro = "nao foi possivel abrir " + caminho;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    texto = ss.str();
    return true;
}

void EscreveArquivo(const std::string& caminho, const std::string& texto) {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("nao foi possivel criar " + caminho);
    out << texto;
    // Closing before the test brings out a write error that was still waiting in the buffer.
    out.close();
    if (!out) throw std::runtime_error("nao foi possivel gravar " + caminho);
}

}  // namespace

// Fits a text to a fixed-width field: "D" fills on the left, "E" on the right, and pRemove "S"
// first drops dots and commas. With width 6, "S", '0' and "D", "1.234" becomes "001234". A longer
// text keeps its leftmost characters, in upper case; an unknown alignment shows a message and
// returns the text unfilled.
std::string AlinhaString(const std::string& pTexto, int pWidth, const std::string& pRemove, char pFill,
                         const std::string& pAlign) {
    std::string s = rtl::Trim(pTexto);
    if (rtl::UpperCase(pRemove) == "S") {
        std::string sem;
        for (char c : s)
            if (c != '.' && c != ',') sem += c;
        s = sem;
    }
    const std::string alinha = rtl::UpperCase(pAlign);
    if (alinha != "D" && alinha != "E") {
        Mostra("Problemas na funcao AlinhaString");
        return s;
    }
    const size_t largura = pWidth > 0 ? static_cast<size_t>(pWidth) : 0;
    if (s.size() > largura) return rtl::UpperCase(s.substr(0, largura));
    const std::string enche(largura - s.size(), pFill);
    return alinha == "D" ? enche + s : s + enche;
}

// The last two digits are the decimals: "0001250" gives 12.5. A blank field or one with any other
// character gives 0.
double ValorCentavos(const std::string& digitos) {
    const std::string s = rtl::Trim(digitos);
    if (!SoDigitos(s)) return 0;
    return static_cast<double>(std::stoll(s)) / 100.0;
}

// Maps a path with a drive letter to a folder below the program's own: "C:\A\B" becomes A/B under
// ApplicationPath. Other paths keep their place. The closing delimiter lets callers append a file
// name directly.
std::string PastaLocal(const std::string& valor) {
    std::string v = rtl::Trim(valor);
    if (v.size() >= 3 && v[1] == ':' && (v[2] == '\\' || v[2] == '/')) {
        std::string resto = v.substr(3);
        for (char& c : resto)
            if (c == '\\') c = '/';
        v = rtl::ApplicationPath() + resto;
    }
    return rtl::IncludeTrailingPathDelimiter(rtl::NativePath(v));
}

TPBMVidaLink::TPBMVidaLink() = default;

std::string TPBMVidaLink::PastaEnvio() const { return PastaLocal(Pasta_Envio); }
std::string TPBMVidaLink::PastaResposta() const { return PastaLocal(Pasta_Resposta); }

// Blocks the calling thread for a fraction of IntervaloMs: Pausa(1, 2) sleeps half of it.
void TPBMVidaLink::Pausa(int vezes, int divisor) const {
    std::this_thread::sleep_for(std::chrono::milliseconds(IntervaloMs * vezes / divisor));
}

// Clears the answers of all three exchanges, so that a leftover file cannot be taken for the reply
// to the next request. A missing file is fine; the first one that cannot be deleted stops the
// exchange.
bool TPBMVidaLink::ExcluiRespostas() {
    for (const char* nome : {kConsulta, kTeste, kVenda}) {
        const std::string caminho = PastaResposta() + nome;
        if (rtl::FileExists(caminho) && !rtl::DeleteFile(caminho)) {
            Mostra(std::string("Problemas ao excluir o arquivo: ") + kCR + caminho);
            Mostra("Não é possível continuar !");
            return false;
        }
    }
    return true;
}

// Accepts a header whose columns 1 to 4 repeat FSequencia and whose columns 7 and 8 are "OK"; with
// sequence "0042", "004212OK" passes. FMensagem is set on every way out, but only a wrong sequence
// shows a box here; a refusal is left to the caller to report.
bool TPBMVidaLink::ConfereCabecalho(const std::string& linha) {
    if (Col(linha, 1, 4) != FSequencia) {
        FMensagem = "Numero de seqüência da consulta inválida !";
        Mostra(FMensagem);
        return false;
    }
    if (Col(linha, 7, 8) != "OK") {
        FMensagem = rtl::Trim(Col(linha, 9, 48));
        return false;
    }
    FMensagem = rtl::Trim(Col(linha, 9, 48));
    return true;
}

bool TPBMVidaLink::Aguarda(const std::string& nome, std::string& texto) {
    const std::string caminho = PastaResposta() + nome;
    FAguardando = true;
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(TempoLimiteMs);
    while (FAguardando) {
        Pausa(1);
        if (!rtl::FileExists(caminho)) {
            // The file is looked for before the limit is tested, so an answer that arrived during
            // the last pause is still read.
            if (std::chrono::steady_clock::now() < limite) continue;
            FAguardando = false;
            FMensagem = "O programa VIDALINK não respondeu.";
            Mostra(FMensagem);
            return false;
        }
        std::string erro;
        if (!LeArquivo(caminho, texto, erro)) {
            Mostra(std::string("Problemas na leitura do arquivo.") + kCR + kCR + rtl::UpperCase(erro));
            continue;
        }
        FAguardando = false;
    }
    // The answer is read: it goes, so that the next exchange cannot see it.
    rtl::DeleteFile(caminho);
    return true;
}

// Returns the header's verdict, or false when no answer came. For a sale it also stores the
// receipt in Solicitacao.
bool TPBMVidaLink::AguardaResposta(const std::string& nome, bool venda) {
    std::string texto;
    if (!Aguarda(nome, texto)) return false;
    const bool aceito = ConfereCabecalho(PrimeiraLinha(texto));
    if (!venda) return aceito;
    // The receipt is the second line, its lines separated by "@"; it passes
    // through the two working files beside the program.
    Pausa(1, 2);
    const std::string cupom = rtl::ApplicationPath() + "VDLinkCupom.txt";
    const std::string cupom2 = rtl::ApplicationPath() + "VDLinkCupom2.txt";
    rtl::TStringList lista;
    lista.SetText(texto);
    // A failure with the working files is shown but does not alter the result, since the header
    // has already decided whether the sale was accepted.
    try {
        EscreveArquivo(cupom, lista.Text());
        // An accepted answer is cut down to its receipt, "A@B" becoming two lines; a refused one
        // is kept whole.
        if (aceito) {
            const std::string linha2 = lista.Count() > 1 ? lista[1] : std::string();
            lista.SetText(rtl::StringReplace(linha2, "@", "\r\n", rtl::rfReplaceAll));
        }
        EscreveArquivo(cupom2, lista.Text());
        std::string lido, erro;
        if (LeArquivo(cupom2, lido, erro)) {
            Solicitacao.ComprovanteVinculado.Clear();
            Solicitacao.ComprovanteVinculado.SetText(lido);
        }
    } catch (const std::exception& e) {
        Mostra(std::string("Problemas na leitura do arquivo.") + kCR + kCR + rtl::UpperCase(e.what()));
    }
    rtl::DeleteFile(cupom);
    rtl::DeleteFile(cupom2);
    Pausa(1, 2);
    return aceito;
}

bool TPBMVidaLink::VerificaAutorizacao(std::string nAutorizacao) {
    if (nAutorizacao.empty()) nAutorizacao = ui::InputBox("Entre com o número da autorização", "NSU", "");
    if (rtl::Trim(nAutorizacao).empty()) {
        Mostra("Numero da autorização em branco...");
        return false;
    }
    // "123.456" becomes "000000123456", the 12 columns the query carries. The digit test comes
    // afterwards, so dots and commas are allowed in what the operator types, but letters are not.
    FAutorizacao = AlinhaString(nAutorizacao, 12, "S", '0', "D");
    if (!SoDigitos(FAutorizacao)) {
        Mostra("Número inválido !");
        return false;
    }
    if (!ExcluiRespostas()) return false;
    rtl::ForceDirectories(PastaEnvio());
    rtl::ForceDirectories(PastaResposta());

    // Seeded once per run. A draw of 42 gives "0042", and both exchanges below use that same
    // number.
    static std::mt19937 gerador{std::random_device{}()};
    FSequencia = AlinhaString(std::to_string(std::uniform_int_distribution<int>(0, 9998)(gerador)), 4, "N", '0', "D");
    try {
        EscreveArquivo(PastaEnvio() + kTeste, FSequencia + "11\r\n");
    } catch (const std::exception& e) {
        Mostra(std::string("Problemas na consulta de atividade do SERVIDOR VIDALINK.") + kCR + kCR + "Erro: " + kCR +
               rtl::UpperCase(e.what()) + kCR);
        return false;
    }
    if (!AguardaResposta(kTeste, false)) {
        Mostra("Servidor VIDALINK INATIVO !");
        return false;
    }

    if (!ExcluiRespostas()) return false;
    Pausa(1);
    try {
        EscreveArquivo(PastaEnvio() + kConsulta, FSequencia + "12" + FAutorizacao + "\r\n");
    } catch (const std::exception& e) {
        Mostra(std::string("Problemas na geração de consulta aos itens.") + kCR + kCR + "Erro: " + kCR +
               rtl::UpperCase(e.what()) + kCR);
        return false;
    }
    std::string texto;
    // Aguarda is called directly because the item lines after the header are needed too, and
    // AguardaResposta would hand back only the verdict.
    if (!Aguarda(kConsulta, texto)) return false;
    rtl::TStringList linhas;
    linhas.SetText(texto);
    const std::string cab = linhas.Count() > 0 ? linhas[0] : std::string();
    if (!ConfereCabecalho(cab)) {
        Mostra(std::string("Erro no retorno da consulta: ") + kCR + kCR + FMensagem);
        return false;
    }
    TSolicitacao& s = Solicitacao;
    s.Clear();
    s.Sequencia = Col(cab, 1, 4);
    s.Id_Funcao = Col(cab, 5, 6);
    s.Cod_Rdsposta = Col(cab, 7, 8);
    s.Mensagem = rtl::Trim(Col(cab, 9, 48));
    s.Autorizacao = rtl::Trim(Col(cab, 49, 60));
    s.CNPJ = rtl::Trim(Col(cab, 61, 74));
    s.Plano_Convenio = rtl::Trim(Col(cab, 75, 82));
    s.Cod_Conveniado = rtl::Trim(Col(cab, 83, 112));
    s.Nome_Conveniado = rtl::Trim(Col(cab, 113, 152));
    s.Tipo_Autorizacao = rtl::Trim(Col(cab, 153, 153));
    s.NSU_Autorizacao.clear();
    if (s.Cod_Rdsposta != "OK") {
        Mostra(s.Mensagem);
        return false;
    }
    for (int i = 1; i < linhas.Count(); ++i) {
        const std::string l = rtl::Trim(linhas[i]);
        if (l.empty()) continue;
        TMedicamentos& m = s.Add();
        m.Ean = rtl::Trim(Col(l, 1, 13));
        const std::string qtd = rtl::Trim(Col(l, 14, 15));
        // The quantity is a whole number, unlike the amounts below; an unreadable one becomes 0
        // instead of throwing.
        m.Qtd_Autorizada = SoDigitos(qtd) ? std::stoi(qtd) : 0;
        m.Preco_Medio = ValorCentavos(Col(l, 16, 22));
        m.Preco_Venda = ValorCentavos(Col(l, 23, 29));
        m.Preco_AVista = ValorCentavos(Col(l, 30, 36));
        m.Preco_AReceber = ValorCentavos(Col(l, 37, 43));
        m.Valor_Subsidio = ValorCentavos(Col(l, 44, 50));
        m.Valor_Reembolso = ValorCentavos(Col(l, 51, 57));
        // Percentages also carry two implied decimals, in five columns: "01550" is 15.5.
        m.Percentual_Repos = ValorCentavos(Col(l, 58, 62));
        m.Percentual_VidaLink = ValorCentavos(Col(l, 63, 67));
    }
    return true;
}

// Sends every item of Solicitacao with its authorised quantity; an empty list is refused before
// any file is touched.
bool TPBMVidaLink::ConfirmaVenda(const std::string& nECF, const std::string& nCupom, const std::string& nAutorizacao) {
    FSequencia = "0001";
    if (Solicitacao.Count() == 0) {
        Mostra("Nenhum produto vendido !");
        return false;
    }
    if (!ExcluiRespostas()) return false;
    rtl::ForceDirectories(PastaEnvio());
    // Printer "1" and coupon "123" give "0001130001000123", followed by the authorisation exactly
    // as passed, without the padding the query applies.
    std::string pedido = FSequencia + "13" + AlinhaString(nECF, 4, "N", '0', "D") +
                         AlinhaString(nCupom, 6, "N", '0', "D") + nAutorizacao + "\r\n";
    for (int i = 0; i < Solicitacao.Count(); ++i) {
        const TMedicamentos& m = Solicitacao.Items(i);
        // One line per item, the code followed by two digits of quantity: 3 goes out as "03".
        pedido += rtl::Trim(m.Ean) +
                  AlinhaString(std::to_string(static_cast<long long>(std::llround(m.Qtd_Autorizada))), 2, "N", '0',
                               "D") +
                  "\r\n";
    }
    try {
        EscreveArquivo(PastaEnvio() + kVenda, pedido);
    } catch (const std::exception& e) {
        Mostra(std::string("Problemas no retorno da venda !") + kCR + kCR + rtl::UpperCase(e.what()));
        return false;
    }
    if (AguardaResposta(kVenda, true)) return true;
    Mostra(std::string("Problemas no retorno da venda !") + kCR + kCR + FMensagem);
    return false;
}
