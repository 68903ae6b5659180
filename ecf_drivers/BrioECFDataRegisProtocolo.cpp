/*
 * Builds and parses the bytes exchanged with the printer, using pure functions that keep no state
 * between calls. Outgoing commands pass through MontaFrame(), and LeFrame() reverses it;
 * MontaBloco() builds the reply blocks that LeBloco() takes apart. While a reply is arriving,
 * AnalisaLeitura() classifies the bytes collected so far. Once they are complete, BlocosValidos()
 * checks the sums and ExtraiResposta() joins the data without checking them, so a caller that
 * cares about damage must call both. The remaining functions turn printer letters and version
 * texts into messages, states and families.
 */
#include "ecf_drivers/BrioECFDataRegisProtocolo.h"

namespace ecf::dataregis {

// Example: 249 gives 250, and 250 gives 1. A counter that starts at 0 sends 1 first.
int ProximaSequencia(int Seq) { return Seq + 1 > 250 ? 1 : Seq + 1; }

uint8_t Soma(const std::string& Bytes) {
    unsigned s = 0;
    // The cast to unsigned char matters where char is signed: a byte such as FEh must add 254, not
    // -2.
    for (char c : Bytes) s += static_cast<unsigned char>(c);
    return static_cast<uint8_t>(s & 0xff);
}

// For Seq 5 and "A12" the frame is FEh 05h 41h 02h 31h 32h A6h, where A6h is 41h + 02h + 31h +
// 32h. The sequence byte stays outside the sum. The length has a single byte, so the parameters
// may take at most 255 bytes. An empty command gives an empty frame.
std::string MontaFrame(int Seq, const std::string& Comando) {
    if (Comando.empty()) return {};
    std::string corpo(1, Comando[0]);
    corpo += static_cast<char>((Comando.size() - 1) & 0xff);
    corpo += Comando.substr(1);
    return std::string(1, INICIO) + static_cast<char>(Seq & 0xff) + corpo + static_cast<char>(Soma(corpo));
}

TFrame LeFrame(const std::string& B) {
    TFrame f;
    // Five bytes are the smallest frame: start, sequence, letter, length and check, with no
    // parameters. A buffer that does not begin with FEh also leaves Tamanho at 0, just like one
    // that is still incomplete.
    if (B.size() < 5 || B[0] != INICIO) return f;
    const size_t n = static_cast<unsigned char>(B[3]);
    if (B.size() < 5 + n) return f;
    // Set before the check byte is tested, so a caller can skip a damaged frame by its length.
    f.Tamanho = 5 + n;
    f.Seq = static_cast<unsigned char>(B[1]);
    f.Comando = std::string(1, B[2]) + B.substr(4, n);
    f.Valido = Soma(B.substr(2, 2 + n)) == static_cast<uint8_t>(B[4 + n]);
    return f;
}

std::string MontaBloco(int Seq, char Letra, const std::string& Dados, bool Ultimo) {
    std::string corpo(1, Letra);
    corpo += static_cast<char>(Dados.size() & 0xff);
    corpo += Dados;
    std::string b = std::string(1, INICIO) + static_cast<char>(Seq & 0xff) + corpo + static_cast<char>(Soma(corpo));
    // SUB follows the check byte and is not counted in the length or the sum.
    if (Ultimo) b += SUB;
    return b + CR;
}

namespace {

// One block from the FEh at Pos: its data and where the next search begins. The length byte
// decides where the data end whenever the block holds that many bytes, so that a CR or SUB among
// the data or in the check byte does not cut it; otherwise the block runs to the next CR.
struct TBloco {
    std::string Dados;
    // Stays npos only when the header is cut short, which tells ExtraiResposta() to stop.
    size_t Proximo = std::string::npos;
    bool Valido = false;
};

TBloco LeBloco(const std::string& R, size_t Pos) {
    TBloco b;
    const size_t ini = Pos + 4;
    if (ini > R.size()) return b;
    const size_t n = static_cast<unsigned char>(R[Pos + 3]);
    // Strictly less, because the check byte at ini + n must have arrived too. With data "AB" and
    // the block at 0, ini is 4, the check byte is at 6, SUB at 7, CR at 8 and the next search
    // starts at 9.
    if (ini + n < R.size()) {
        b.Dados = R.substr(ini, n);
        b.Valido = Soma(R.substr(Pos + 2, 2 + n)) == static_cast<uint8_t>(R[ini + n]);
        size_t p = ini + n + 1;
        if (p < R.size() && R[p] == SUB) ++p;
        if (p < R.size() && R[p] == CR) ++p;
        b.Proximo = p;
        return b;
    }
    // Reached when the length byte promises more than was received. Valido stays false here, but
    // the data are still recovered: SUB is dropped first and then the check byte, because they
    // stand in that order at the end.
    const size_t cr = R.find(CR, ini);
    std::string bloco = R.substr(ini, cr == std::string::npos ? std::string::npos : cr - ini);
    if (!bloco.empty() && bloco.back() == SUB && cr != std::string::npos) bloco.pop_back();
    if (!bloco.empty()) bloco.pop_back();
    b.Dados = bloco;
    b.Proximo = cr == std::string::npos ? R.size() : cr + 1;
    return b;
}

}  // namespace

std::string ExtraiResposta(const std::string& R) {
    std::string dados;
    size_t p = R.find(INICIO);
    while (p != std::string::npos) {
        const TBloco b = LeBloco(R, p);
        dados += b.Dados;
        if (b.Proximo == std::string::npos || b.Proximo >= R.size()) break;
        // Searching for the next FEh skips whatever lies between blocks. Starting at Proximo keeps
        // an FEh inside the data just read from being taken for a new block.
        p = R.find(INICIO, b.Proximo);
    }
    return dados;
}

// One bad block rejects the whole reply, and so does a reply with no FEh in it.
bool BlocosValidos(const std::string& R) {
    size_t p = R.find(INICIO);
    if (p == std::string::npos) return false;
    while (p != std::string::npos) {
        const TBloco b = LeBloco(R, p);
        if (!b.Valido) return false;
        if (b.Proximo >= R.size()) break;
        p = R.find(INICIO, b.Proximo);
    }
    return true;
}

TFimLeitura AnalisaLeitura(const std::string& R) {
    TFimLeitura f;
    if (R.size() < 2 || R.back() != CR) return f;
    if (R.size() == 2) {
        // "08h CR" only announces data. Without this return it would count as Completa and reading
        // would end before the first block.
        if (R[0] == DADOS) return f;
        f.Tipo = R[0] == ACK ? TLeitura::PedeStatus : TLeitura::Completa;
        return f;
    }
    f.Tipo = TLeitura::Bloco;
    // Looks at the last two bytes alone: SUB before the final CR marks the last block.
    f.Fim = R[R.size() - 2] == SUB;
    return f;
}

// Case matters: 'P' is the end of the paper, 'p' a printer failure. An empty result means no
// error, and an unlisted letter is kept in the text so that it can be looked up.
std::string MensagemErro(char Letra) {
    switch (Letra) {
        case 'K': return {};
        case '\x01': return "Resposta do ECF inválida";
        case '\x02': return "Não foi possivel detectar o Erro";
        case 'A': return "Memoria Fiscal Trocada";
        case 'B': return "Buffer de impressão Cheia";
        case 'C': return "Comando Não Executado";
        case 'D': return "Desconto Acima do Permitido";
        case 'E': return "EPROM Fiscal Desconectada";
        case 'F': return "ERRO FISCAL";
        case 'G': return "Sem CNPJ;IE/CCM";
        case 'H': return "Quantidade ou´Número de Relatórios Gerenciais Inválido";
        case 'I': return "COMANDO INVÁLIDO";
        case 'J': return "Venda Sujeita ao ICMS sem Inscrição Estadual programada";
        case 'M': return "Memória Fiscal sem Logotipo";
        case 'N': return "ESTADO INVÁLIDO";
        case 'P': return "FIM DE PAPEL";
        case 'R': return "Redução Z Obrigatória";
        case 'S': return "Venda Sujeita ao ISSQN sem Inscrição Municipal Programada";
        case 'T': return "Indice do Tributo Inválido";
        case 'U': return "Unidade de Medida Inválida";
        case 'V': return "Valor Total do Item Acima do Permitido";
        case 'W': return "Falta Senha para Permitir Gravação da Senha do Primeiro Usuário";
        case 'X': return "Leitura X Obrigatória para abertura do Caixa";
        case 'Y': return "Tentativa de Redução Z com Data/Hora anterior a última redução Gravada";
        case 'Z': return "Redução Z Realizada";
        case 'a': return "Sem Número de Fabricação";
        case 'b': return "Item de Cancelamento não encontrado";
        case 'c': return "Cancelamento Acima do Limite";
        case 'd': return "Data Inválida";
        case 'e': return "Versão Incorreta do Software Básico";
        case 'f': return "Sem Cliche";
        case 'g': return "Quantidade ou Número de Comprovante Inválido";
        case 'h': return "Esgotado Número de Vias para o Vinculado";
        case 'i': return "DADOS DO COMANDO INVÁLIDO";
        case 'n': return "Número de Finalizadora Inválido";
        case 'p': return "Falha na Impressora";
        case 's': return "Desconto em Subtotal com Venda Sujeita ao ICMS/ISSQN não Permitido";
        case 't': return "Palavra TOTAL e/ou suas variantes encontrada";
        case 'v': return "Cancelamento do Cupom Totalizado em Zero";
        case 'y': return "Tentativa de Ajusta Relógio com Data/Hora anterior a última redução Gravada";
        case 'z': return "Esgotamento da Capacidade de Gravação de dados na MF";
        default: return "Erro Código (" + std::string(1, Letra) + ")";
    }
}

// 'X' means blocked, while the state that requires an X reading is 'A'. An unlisted letter gives
// estDesconhecido.
TBrioECFEstado EstadoDaLetra(char Letra) {
    switch (Letra) {
        case 'X': return estBloqueada;
        case 'O': return estRequerZ;
        case 'A': return estRequerX;
        case 'F': return estPagamento;
        case 'V': return estVenda;
        case 'R': return estRelatorio;
        case 'L': return estLivre;
        case 'I': return estNaoFiscal;
        default: return estDesconhecido;
    }
}

TDataRegisFamilia Familia(const std::string& Versao) {
    // Texts shorter than two characters become empty, which avoids a substr() position out of
    // range and ends in drOutra. The comparison is textual: "1.03" matches "03", "3" does not.
    const std::string fim = Versao.size() >= 2 ? Versao.substr(Versao.size() - 2) : std::string();
    if (fim == "03") return drVersao03;
    if (fim == "04") return drVersao04;
    if (fim == "05" || fim == "06") return drVersao05ou06;
    return drOutra;
}

}  // namespace ecf::dataregis
