#include "ecf_drivers/BrioECFEpsonProtocolo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

bool PrecisaEscape(unsigned char c) { return c == 0x02 || c == 0x03 || (c >= 0x1A && c <= 0x1F); }

int HexDigito(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Four hex digits -> two escaped bytes; two characters -> those raw bytes.
std::string DecodificaCodigo(const std::string& Value, const char* Mensagem) {
    // Two raw bytes may well be control bytes, which a trim would eat.
    if (Value.size() == 2) return Value;
    const std::string v = rtl::Trim(Value);
    if (v.size() == 2) return v;
    if (v.size() != 4) throw EBrioECFErro(Mensagem);
    std::string bytes;
    for (int i = 0; i < 4; i += 2) {
        const int a = HexDigito(v[i]), b = HexDigito(v[i + 1]);
        bytes += (a < 0 || b < 0) ? '\x20' : static_cast<char>(a * 16 + b);
    }
    return EpsonEscapeString(bytes);
}

std::string HexBytes(const std::string& bytes) {
    std::string r;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        r += buf;
    }
    return r;
}

int NumeroBigEndian(const std::string& bytes) {
    if (bytes.empty()) throw rtl::EConvertError("'' is not a valid integer value");
    // Status fields are bit masks: a field of four bytes keeps its bits, a longer one its last four.
    uint32_t v = 0;
    for (unsigned char c : bytes) v = (v << 8) | c;
    return static_cast<int>(v);
}

struct TTextoRetorno {
    uint8_t Classe, Codigo;
    const char* Texto;
};

const TTextoRetorno TextosRetorno[] = {
    {0x00, 0x01, "Erro interno."},
    {0x00, 0x02, "Erro de iniciação do equipamento."},
    {0x00, 0x03, "Erro de processo interno."},
    {0x01, 0x01, "Comando inválido para estado atual."},
    {0x01, 0x02, "Comando inválido para documento atual."},
    {0x01, 0x06, "Comando aceito apenas fora de intervenção."},
    {0x01, 0x07, "Comando aceito apenas dentro de intervenção."},
    {0x01, 0x08, "Comando inválido durante processo de scan."},
    {0x01, 0x09, "Exceço de intervenções."},
    {0x02, 0x01, "Comando com Frame inválido."},
    {0x02, 0x02, "Comando inválido."},
    {0x02, 0x03, "Campos em excesso."},
    {0x02, 0x04, "Campos em falta."},
    {0x02, 0x05, "Campo não opcional."},
    {0x02, 0x06, "Campo alfanumérico inválido."},
    {0x02, 0x07, "Campo alfabético inválido."},
    {0x02, 0x08, "Campo numérico inválido."},
    {0x02, 0x09, "Campo binário inválido."},
    {0x02, 0x0A, "Campo imprimível inválido."},
    {0x02, 0x0B, "Campo hexadecimal inválido."},
    {0x02, 0x0C, "Campo data inválido."},
    {0x02, 0x0D, "Campo hora inválido."},
    {0x02, 0x0E, "Campos com atributos de impressão inválido."},
    {0x02, 0x0F, "Campo booleano inválido."},
    {0x02, 0x10, "Campo com tamanho inválido."},
    {0x02, 0x11, "Extensão de comando inválida."},
    {0x02, 0x12, "Código de barras não permitido."},
    {0x02, 0x13, "Atributos de impressão não permitidos."},
    {0x02, 0x14, "Atributos de impressão inválidos."},
    {0x02, 0x15, "Código de barras incorretamente definido."},
    {0x02, 0x16, "Comando inválido para a porta selecionada."},
    {0x03, 0x01, "Erro de hardware."},
    {0x03, 0x02, "Impressora não está pronta."},
    {0x03, 0x03, "Erro de Impressão."},
    {0x03, 0x04, "Falta de papel."},
    {0x03, 0x05, "Pouco papel disponível."},
    {0x03, 0x06, "Erro em carga ou expulsão do papel."},
    {0x03, 0x07, "Característica não suportada pela impressora."},
    {0x03, 0x08, "Erro de display."},
    {0x03, 0x09, "Sequência de scan inválida."},
    {0x03, 0x0A, "Número de área de recorte inválido."},
    {0x03, 0x0B, "Scanner não preparado."},
    {0x03, 0x0C, "Qualidade de logotipo não suportado pela impressora."},
    {0x03, 0x0E, "Erro de leitura de microcódigo."},
    {0x04, 0x01, "Número de série inválido."},
    {0x04, 0x02, "Requer dados de fiscalização já configurados."},
    {0x05, 0x01, "Data / Hora não configurada."},
    {0x05, 0x02, "Data inválida."},
    {0x05, 0x03, "Data em intervalo inválido."},
    {0x05, 0x04, "Nome operador inválido."},
    {0x05, 0x05, "Número de caixa inválido."},
    {0x05, 0x08, "Dados de Cabeçalho ou rodapé inválidos."},
    {0x05, 0x09, "Excesso de fiscalização."},
    {0x05, 0x0C, "Número máximo de meios de pagamento já definidos."},
    {0x05, 0x0D, "Meio de pagamento já definido."},
    {0x05, 0x0E, "Meio de pagamento inválido."},
    {0x05, 0x0F, "Descrição do meio de pagamento inválido."},
    {0x05, 0x10, "Valor máximo de desconto inválido."},
    {0x05, 0x13, "Logotipo do usuário inválido."},
    {0x05, 0x14, "Seqüência de logotipo inválido."},
    {0x05, 0x15, "Configuração de display inválida."},
    {0x05, 0x16, "Dados do MICR inválidos."},
    {0x05, 0x17, "Campo de endereço inválido."},
    {0x05, 0x18, "Nome da loja não definido."},
    {0x05, 0x19, "Dados fiscais não definidos."},
    {0x05, 0x1A, "Número seqüencial do ECF inválido."},
    {0x05, 0x1B, "Simbologia do GT inválida, devem ser todos diferentes."},
    {0x05, 0x1C, "Número de CNPJ inválido."},
    {0x05, 0x1D, "Senha de fiscalização inválida."},
    {0x05, 0x1E, "Último documento deve ser uma redução Z."},
    {0x05, 0x1F, "Símbolo da moeda igual ao atualmente cadastrado."},
    {0x05, 0x20, "Identificação da alíquota não cadastrada."},
    {0x05, 0x21, "Alíquota não cadastrada."},
    {0x06, 0x01, "Memória de Fita-detalhe esgotada."},
    {0x06, 0x05, "Número de série invalido para a Memória de Fita-detalhe."},
    {0x06, 0x06, "Memória de Fita-detalhe não iniciada."},
    {0x06, 0x07, "Memória de Fita-detalhe não pode estar iniciada."},
    {0x06, 0x08, "Número de série da Memória de Fita-detalhe não confere."},
    {0x06, 0x09, "Erro Interno na Memória de Fita-detalhe."},
    {0x07, 0x01, "Valor inválido para o número do registro."},
    {0x07, 0x02, "Valor inválido para o número do item."},
    {0x07, 0x03, "Intervalo inválido para a leitura da MFD."},
    {0x07, 0x04, "Número de usuário inválido para MFD."},
    {0x08, 0x01, "Comando inválido com jornada fiscal fechada."},
    {0x08, 0x02, "Comando inválido com jornada fiscal aberta."},
    {0x08, 0x03, "Memória Fiscal esgotada."},
    {0x08, 0x04, "Jornada fiscal deve ser fechada."},
    {0x08, 0x05, "Não há meios de pagamento definidos."},
    {0x08, 0x06, "Excesso de meios de pagamento utilizados na jornada fiscal."},
    {0x08, 0x07, "Jornada fiscal sem movimento de vendas."},
    {0x08, 0x08, "Intervalo de jornada fiscal inválido."},
    {0x08, 0x09, "Existem mais dados para serem lidos."},
    {0x08, 0x0A, "Não existem mais dados para serem lidos."},
    {0x08, 0x0B, "Não pode abrir jornada fiscal."},
    {0x08, 0x0C, "Não pode fechar jornada fiscal."},
    {0x08, 0x0D, "Limite máximo do período fiscal atingido."},
    {0x08, 0x0E, "Limite máximo do período fiscal não atingido."},
    {0x08, 0x0F, "Abertura da jornada fiscal não permitida."},
    {0x09, 0x01, "Valor muito grande."},
    {0x09, 0x02, "Valor muito pequeno."},
    {0x09, 0x03, "Itens em excesso."},
    {0x09, 0x04, "Alíquotas em excesso."},
    {0x09, 0x05, "Desconto ou acréscimos em excesso."},
    {0x09, 0x06, "Meios de pagamento em excesso."},
    {0x09, 0x07, "Item não encontrado."},
    {0x09, 0x08, "Meio de pagamento não encontrado."},
    {0x09, 0x09, "Total nulo."},
    {0x09, 0x0C, "Tipo de pagamento não definido."},
    {0x09, 0x0F, "Alíquota não encontrada."},
    {0x09, 0x10, "Alíquota inválida."},
    {0x09, 0x11, "Excesso de meios de pagamento com CDC."},
    {0x09, 0x12, "Meio de pagamento com CDC já emitido."},
    {0x09, 0x13, "Meio de pagamento com CDC ainda não emitido."},
    {0x09, 0x14, "Leitura da Memória Fiscal – intervalo CRZ inválido."},
    {0x09, 0x15, "Leitura da Memória Fiscal – intervalo de data inválido."},
    {0x0A, 0x01, "Operação não permitida após desconto / acréscimo."},
    {0x0A, 0x02, "Operação não permitida após registro de pagamentos.s"},
    {0x0A, 0x03, "Tipo de item inválido."},
    {0x0A, 0x04, "Linha de descrição em branco."},
    {0x0A, 0x05, "Quantidade muito pequena."},
    {0x0A, 0x06, "Quantidade muito grande."},
    {0x0A, 0x07, "Total do item com valor muito alto."},
    {0x0A, 0x08, "Operação não permitida antes do registro de pagamentos."},
    {0x0A, 0x09, "Registro de pagamento incompleto."},
    {0x0A, 0x0A, "Registro de pagamento finalizado."},
    {0x0A, 0x0B, "Valor pago inválido."},
    {0x0A, 0x0C, "Valor de desconto ou acréscimo não permitido."},
    {0x0A, 0x0E, "Valor não pode ser zero."},
    {0x0A, 0x0F, "Operação não permitida antes do registro de itens."},
    {0x0A, 0x11, "Cancelamento de desconto e acréscimo somente para item atual."},
    {0x0A, 0x12, "Não foi possível cancelar último Cupom Fiscal."},
    {0x0A, 0x13, "Último Cupom Fiscal não encontrado."},
    {0x0A, 0x14, "Último Comprovante Não-Fiscal não encontrado."},
    {0x0A, 0x15, "Cancelamento de CDC necessária."},
    {0x0A, 0x16, "Número de item em Cupom Fiscal inválido."},
    {0x0A, 0x17, "Operação somente permitida após subtotalização."},
    {0x0A, 0x18, "Operação somente permitida durante a venda de itens."},
    {0x0A, 0x19, "Operação não permitida em item com desconto ou acréscimo."},
    {0x0A, 0x1A, "Dígitos de quantidade inválidos."},
    {0x0A, 0x1B, "Dígitos de valor unitário inválido."},
    {0x0A, 0x1C, "Não há desconto ou acréscimo a cancelar."},
    {0x0A, 0x1D, "Não há item para cancelar."},
    {0x0A, 0x1E, "Desconto ou acréscimo somente no item atual."},
    {0x0A, 0x1F, "Desconto ou acréscimo já efetuado."},
    {0x0A, 0x20, "Desconto ou acréscimo nulo não permitido."},
    {0x0A, 0x21, "Valor unitário inválido."},
    {0x0A, 0x22, "Quantidade inválida."},
    {0x0A, 0x23, "Código de item inválido."},
    {0x0A, 0x24, "Descrição inválida."},
    {0x0A, 0x25, "Operação de desconto ou acréscimo não permitida."},
    {0x0A, 0x26, "Mensagem promocional já impressa."},
    {0x0A, 0x27, "Mensagem promocional não pode ser impressa."},
    {0x0A, 0x28, "Dados do consumidor já impresso."},
    {0x0A, 0x29, "Dados do consumidor somente no fim do documento."},
    {0x0A, 0x2A, "Dados do consumidor somente no inicio do documento."},
    {0x0A, 0x2B, "Comando Inválido para o item."},
    {0x0E, 0x01, "Número de linhas em documento excedido."},
    {0x0E, 0x02, "Número do relatório inválido."},
    {0x0E, 0x03, "Operação não permitida após registro de itens."},
    {0x0E, 0x04, "Registro de valor nulo não permitido."},
    {0x0E, 0x05, "Não há desconto a cancelar."},
    {0x0E, 0x06, "Não há acréscimo a cancelar."},
    {0x0E, 0x07, "Operação somente permitida após subtotalização."},
    {0x0E, 0x08, "Operação somente permitida durante registro de itens."},
    {0x0E, 0x09, "Operação não-fiscal inválida."},
    {0x0E, 0x0A, "Último comprovante Não-Fiscal não encontrado."},
    {0x0E, 0x0B, "Meio de pagamento não encontrado."},
    {0x0E, 0x0C, "Não foi possível imprimir nova via."},
    {0x0E, 0x0D, "Não foi possível realizar reimpressão."},
    {0x0E, 0x0E, "Não foi possível imprimir nova parcela."},
    {0x0E, 0x0F, "Não há mais parcelas a imprimir."},
    {0x0E, 0x10, "Registro de item Não-Fiscal inválido."},
    {0x0E, 0x11, "Desconto ou acréscimo já efetuado."},
    {0x0E, 0x12, "Valor de desconto ou acréscimo inválido."},
    {0x0E, 0x13, "Não foi possível cancelar o item."},
    {0x0E, 0x14, "Itens em excesso."},
    {0x0E, 0x15, "Operação Não-Fiscal não cadastrada."},
    {0x0E, 0x16, "Excesso de relatórios / operações não-fiscais cadastradas."},
    {0x0E, 0x17, "Relatório não encontrado."},
    {0x0E, 0x18, "Comando não permitido."},
    {0x0E, 0x19, "Comando não permitido em operações não-fiscais para movimento de monetário."},
    {0x0E, 0x1A, "Comando permitido apenas em operações não-fiscais para movimento de monetário."},
    {0x0E, 0x1B, "Número de parcelas inválido para a emissão de CCD"},
    {0x0E, 0x1C, "Operação não fiscal já cadastrada."},
    {0x0E, 0x1D, "Relatório gerencial já cadastrado."},
    {0x0E, 0x1E, "Relatório Gerencial Inválido."},
    {0x12, 0x01, "Configuração de cheque não registrada."},
    {0x12, 0x02, "Configuração de cheque não encontrada."},
    {0x12, 0x03, "Valor do cheque já impresso."},
    {0x12, 0x04, "Nominal ao cheque já impresso."},
    {0x12, 0x05, "Linhas adicionais no cheque já impresso."},
    {0x12, 0x06, "Autenticação já impressa."},
    {0x12, 0x07, "Número máximo de autenticações já impresso."},
    {0xFF, 0xFF, "Erro desconhecido."},
};

bool gExpandido = false, gNegrito = false, gSublinhado = false;

int Limita(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

std::string EpsonCheckSum(const std::string& Texto) {
    unsigned long soma = 0;
    for (unsigned char c : Texto) soma += c;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lX", soma);
    return buf;
}

std::string EpsonEscapeString(const std::string& Texto) {
    std::string r;
    r.reserve(Texto.size());
    for (unsigned char c : Texto) {
        if (PrecisaEscape(c)) r += epson::ESC;
        r += static_cast<char>(c);
    }
    return r;
}

std::string EpsonUnEscapeString(const std::string& Texto) {
    std::string r;
    r.reserve(Texto.size());
    for (size_t i = 0; i < Texto.size(); ++i) {
        if (Texto[i] == epson::ESC && i + 1 < Texto.size() && PrecisaEscape(static_cast<unsigned char>(Texto[i + 1])))
            continue;
        r += Texto[i];
    }
    return r;
}

void DescRetornoEpson(uint8_t Classe, uint8_t Codigo, std::string& Texto) {
    if (Classe == 0 && Codigo == 0) {
        Texto.clear();
        return;
    }
    for (const auto& t : TextosRetorno)
        if (t.Classe == Classe && t.Codigo == Codigo) {
            Texto = t.Texto;
            return;
        }
}

void ReiniciaModoTextoEpson() { gExpandido = gNegrito = gSublinhado = false; }

std::string TraduzirTagEpson(const std::string& ATag, TBrioECFClass* ECF) {
    if (ATag == "<e>") gExpandido = true;
    else if (ATag == "</e>") gExpandido = false;
    else if (ATag == "<n>") gNegrito = true;
    else if (ATag == "</n>") gNegrito = false;
    else if (ATag == "<s>") gSublinhado = true;
    else if (ATag == "</s>") gSublinhado = false;
    else return {};
    int modo = (gNegrito ? 1 : 0) + (gSublinhado ? 2 : 0) + (gExpandido ? 4 : 0);
    if (modo == 0 && ECF && ECF->Device() && ECF->Device()->IsDLLPort()) modo = 0x20;
    return std::string{epson::ESC, static_cast<char>(modo)};
}

std::string TraduzirTagBlocoEpson(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF,
                                  bool EscECF) {
    if (ATag == "<qrcode>") {
        const size_t n = Conteudo.size();
        std::string r{epson::ESC, '\x40', '\xB1', static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                      '2', '\x03', '0'};
        return r + Conteudo;
    }
    char simb = 0;
    if (ATag == "<ean8>") simb = 'D';
    else if (ATag == "<ean13>") simb = 'C';
    else if (ATag == "<inter>") simb = 'F';
    else if (ATag == "<code39>") simb = 'E';
    else if (ATag == "<code93>") simb = 'H';
    else if (ATag == "<code128>") simb = 'I';
    else if (ATag == "<upca>") simb = 'A';
    else if (ATag == "<codabar>") simb = 'G';
    else return Conteudo;
    int altura = 0, largura = 2;
    bool mostra = false;
    if (ECF && ECF->ConfigBarras()) {
        const TBrioECFConfigBarras& cb = *ECF->ConfigBarras();
        altura = cb.Altura;
        largura = cb.LarguraLinha;
        mostra = cb.MostrarCodigo;
    }
    altura = altura == 0 ? 32 : Limita(altura, 1, 255);
    largura = Limita(largura, 2, 6);
    std::string r{epson::ESC, '\x80', simb, static_cast<char>(altura), static_cast<char>(largura), mostra ? '2' : '0',
                  '0'};
    r += (EscECF && simb == 'I') ? "{B" + Conteudo : Conteudo;
    if (EscECF) r += '\0';
    return r;
}

// ---- Command --------------------------------------------------------------------------------

void TBrioECFEpsonComando::SetComando(const std::string& Value) {
    fsSeq = fsSeq < 255 ? static_cast<uint8_t>(fsSeq + 1) : 129;
    const std::string bytes = DecodificaCodigo(Value, "Comando Epson deve ter 4 Caracteres em Hexadecimal");
    fsParams.clear();
    fsExtensao = std::string(2, '\0');
    fsTimeOut = 0;
    fsComando = bytes;
}

void TBrioECFEpsonComando::SetExtensao(const std::string& Value) {
    fsExtensao = DecodificaCodigo(Value, "Extensao de Comando Epson deve ter 4 Caracteres em Hexadecimal");
}

void TBrioECFEpsonComando::AddParamString(const std::string& AString) {
    fsParams.push_back(EpsonEscapeString(AString));
}

void TBrioECFEpsonComando::AddParamInteger(int64_t AInteger) { AddParamString(std::to_string(AInteger)); }

void TBrioECFEpsonComando::AddParamDouble(double ADouble, int CasasDecimais) {
    const double v = rtl::RoundTo(ADouble * std::pow(10.0, CasasDecimais), 0);
    AddParamString(std::to_string(static_cast<int64_t>(std::llround(v))));
}

void TBrioECFEpsonComando::AddParamBool(bool ABool) { AddParamString(ABool ? "S" : "N"); }

void TBrioECFEpsonComando::AddParamDateTime(rtl::TDateTime ADateTime, char Tipo) {
    const bool hora = Tipo == 'H' || Tipo == 'T';
    AddParamString(rtl::FormatDateTime(hora ? "hhnnss" : "ddmmyyyy", ADateTime));
}

std::string TBrioECFEpsonComando::FrameEnvio() const {
    std::string f;
    f += epson::STX;
    f += static_cast<char>(fsSeq);
    f += fsComando;
    f += epson::FS;
    f += fsExtensao;
    for (const auto& p : fsParams) {
        f += epson::FS;
        f += p;
    }
    f += epson::ETX;
    return f + EpsonCheckSum(f);
}

std::string TBrioECFEpsonComando::FrameEnvioDLL() const {
    std::string f = HexBytes(EpsonUnEscapeString(fsComando)) + "|" + HexBytes(EpsonUnEscapeString(fsExtensao));
    for (const auto& p : fsParams) {
        std::string s = EpsonUnEscapeString(p);
        for (char& c : s)
            if (c == '|') c = '/';
        f += "|" + s;
    }
    return f;
}

// ---- Reply ----------------------------------------------------------------------------------

void TBrioECFEpsonResposta::Clear() {
    fsResposta.clear();
    fsSeq = 0;
    fsStatusPrinter = fsStatusFiscal = 0;
    fsRetorno.clear();
    fsParams.clear();
    fsChkSum.clear();
}

void TBrioECFEpsonResposta::SetResposta(const std::string& Value) {
    Clear();
    if (Value.empty()) return;
    fsResposta = Value;
    if (Value.size() >= 23 && Value.compare(20, 3, "|:|") == 0) {
        LeRespostaDLL(Value);
        return;
    }
    if (Value[0] != epson::STX) throw EBrioECFErro("Resposta inválida. Não inicia com STX (02)");
    if (Value.size() < 5 || Value[Value.size() - 5] != epson::ETX)
        throw EBrioECFErro("Resposta inválida. Não finaliza com ETX (03)");
    if (!fsVerificaChecksum || *fsVerificaChecksum) {
        fsChkSum = Value.substr(Value.size() - 4);
        if (EpsonCheckSum(Value.substr(0, Value.size() - 4)) != fsChkSum)
            throw EBrioECFErro("Resposta inválida. CheckSum da Resposta não está correto.");
    }
    if (Value.size() < 2) throw EBrioECFErro("Resposta inválida. Num.Sequencia inválido");
    fsSeq = static_cast<uint8_t>(Value[1]);

    const std::string corpo = Value.substr(2, Value.size() - 7);
    size_t ini = 0;
    while (true) {
        size_t fim = corpo.find(epson::FS, ini);
        if (fim != std::string::npos && fim > ini && corpo[fim - 1] == epson::ESC) fim = corpo.find(epson::FS, fim + 1);
        if (fim == std::string::npos) {
            fsParams.push_back(EpsonUnEscapeString(corpo.substr(ini)));
            break;
        }
        fsParams.push_back(EpsonUnEscapeString(corpo.substr(ini, fim - ini)));
        ini = fim + 1;
    }
    if (fsParams.size() < 4) throw EBrioECFErro("Resposta Incompleta");

    try {
        fsStatusPrinter = NumeroBigEndian(fsParams[0]);
    } catch (const std::exception& e) {
        throw EBrioECFErro(std::string("Resposta Inválida. Erro ao calcular Status da Impressora\r\n") + e.what());
    }
    try {
        fsStatusFiscal = NumeroBigEndian(fsParams[1]);
    } catch (const std::exception& e) {
        throw EBrioECFErro(std::string("Resposta Inválida. Erro ao calcular Status Fiscal\r\n") + e.what());
    }
    if (fsParams[3].empty())
        throw EBrioECFErro("Resposta Inválida. Erro ao calcular Cod.Retorno\r\n'' is not a valid integer value");
    fsRetorno = HexBytes(fsParams[3]);
    fsParams.erase(fsParams.begin(), fsParams.begin() + 4);
    if (!fsParams.empty() && fsParams.front().empty()) fsParams.erase(fsParams.begin());
}

void TBrioECFEpsonResposta::LeRespostaDLL(const std::string& Value) {
    const std::string cab = Value.substr(0, 20);
    auto hex = [](const std::string& s) {
        int v = 0;
        for (char c : s) {
            const int d = HexDigito(c);
            if (d < 0) throw EBrioECFErro("Resposta Inválida. Erro ao calcular Status da Impressora");
            v = v * 16 + d;
        }
        return v;
    };
    fsStatusPrinter = hex(cab.substr(8, 4));
    fsStatusFiscal = hex(cab.substr(12, 4));
    fsRetorno = rtl::UpperCase(cab.substr(16, 4));
    const std::string resto = Value.substr(23);
    size_t ini = 0;
    while (true) {
        const size_t fim = resto.find('|', ini);
        fsParams.push_back(resto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
}

std::string TBrioECFEpsonResposta::DescRetorno() const {
    std::string texto;
    if (fsRetorno.size() != 4) return texto;
    const int a = HexDigito(fsRetorno[0]) * 16 + HexDigito(fsRetorno[1]);
    const int b = HexDigito(fsRetorno[2]) * 16 + HexDigito(fsRetorno[3]);
    if (a < 0 || b < 0) return texto;
    DescRetornoEpson(static_cast<uint8_t>(a), static_cast<uint8_t>(b), texto);
    return texto;
}

bool EpsonRespostaCompleta(const std::string& Texto) {
    if (Texto.size() < 7 || Texto[0] != epson::STX) return false;
    const size_t etx = Texto.rfind(epson::ETX);
    return etx != std::string::npos && etx + 5 == Texto.size();
}

}  // namespace ecf
