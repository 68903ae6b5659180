/*
 * Gives the Sintegra tests a fixed header, a scratch folder and two ways to judge a generated file
 * without relying on the generator. A test fills a TBrioSintegra, generates into a
 * PastaTemporaria, reads the result with LeBytes and cuts it with Linhas. The whole file can then
 * go to a Python checker through RodaVerificador, or single lines to CamposPelaTabela, which
 * slices them by a table of field widths. That table is read from disk on first use and shared by
 * later calls; both oracles lie under QUENDOR_SHARED_DIR.
 */
#include "BrioSintegraTestSupport.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

#include "platform/rtl/DateUtils.h"
#include "sped/BrioSintegra.h"

namespace sintegra_teste {

namespace fs = std::filesystem;

void PreencheCabecalho(TBrioSintegra& s) {
    TRegistro10& r10 = s.Registro10();
    r10.CNPJ = "12.345.678/0001-95";
    r10.Inscricao = "123.456.789.110";
    r10.RazaoSocial = "Posto São João Ltda";
    r10.Cidade = "Ribeirão Preto";
    r10.Estado = "SP";
    r10.Telefone = "(16) 3333-4444";
    r10.DataInicial = rtl::EncodeDate(2024, 3, 1);
    r10.DataFinal = rtl::EncodeDate(2024, 3, 31);
    r10.CodigoConvenio = "3";
    r10.NaturezaInformacoes = "3";
    r10.FinalidadeArquivo = "1";
    TRegistro11& r11 = s.Registro11();
    r11.Endereco = "Rua das Flores";
    r11.Numero = "1.234";
    r11.Complemento = "Sala 2";
    r11.Bairro = "Centro";
    r11.Cep = "14010-000";
    r11.Responsavel = "Maria Souza";
    r11.Telefone = "(16) 3333-4444";
}

PastaTemporaria::PastaTemporaria() {
    static std::atomic<int> contador{0};
    std::random_device rd;
    // The random number separates processes running at once, the counter separates folders made
    // within one process.
    FPasta = fs::temp_directory_path() /
             ("sintegra_" + std::to_string(rd()) + "_" + std::to_string(contador++));
    fs::create_directories(FPasta);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(FPasta, ec);
}

std::vector<std::string> PastaTemporaria::Arquivos() const {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(FPasta)) nomes.push_back(e.path().filename().string());
    return nomes;
}

std::string LeBytes(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Linhas(const std::string& bytes) {
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (inicio < bytes.size()) {
        size_t fim = bytes.find("\r\n", inicio);
        // Text after the last CR LF is kept as a line, while a closing CR LF adds no empty one:
        // "a\r\nb" gives a and b, "a\r\n" gives just a.
        if (fim == std::string::npos) {
            linhas.push_back(bytes.substr(inicio));
            break;
        }
        linhas.push_back(bytes.substr(inicio, fim - inicio));
        inicio = fim + 2;
    }
    return linhas;
}

int RodaVerificador(const std::string& caminho, std::string& saida) {
    const std::string comando = std::string("python3 '") + QUENDOR_SHARED_DIR +
                                "/oracles/sped/check_sintegra.py' '" + caminho + "' 2>&1";
    saida.clear();
    std::FILE* p = popen(comando.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) saida.append(buf, n);
    const int status = pclose(p);
    // A checker ended by a signal gives -1, the same as a popen that failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

struct LinhaTabela {
    std::string Elemento, Reg, Sub;
    std::vector<std::pair<std::string, int>> Campos;
};

const std::vector<LinhaTabela>& Tabela() {
    static const std::vector<LinhaTabela> tabela = [] {
        std::vector<LinhaTabela> t;
        std::ifstream f(std::string(QUENDOR_SHARED_DIR) + "/oracles/sped/sintegra_fields_nfephp.tsv");
        std::string linha;
        std::getline(f, linha);  // header
        while (std::getline(f, linha)) {
            std::vector<std::string> colunas;
            std::stringstream s(linha);
            std::string c;
            while (std::getline(s, c, '\t')) colunas.push_back(c);
            // Shorter rows are skipped, because the field list is read from the fifth column.
            if (colunas.size() < 5) continue;
            LinhaTabela l{colunas[0], colunas[1], colunas[2], {}};
            std::stringstream campos(colunas[4]);
            while (std::getline(campos, c, '|')) {
                const size_t a = c.find(':');
                const size_t b = c.find(':', a + 1);
                // A field reads name:width, and anything after a second colon is ignored: "UF:2:X"
                // gives UF and 2.
                l.Campos.emplace_back(c.substr(0, a), std::stoi(c.substr(a + 1, b - a - 1)));
            }
            t.push_back(std::move(l));
        }
        return t;
    }();
    return tabela;
}

}  // namespace

CamposOraculo CamposPelaTabela(const std::string& linha) {
    CamposOraculo r;
    const LinhaTabela* escolhida = nullptr;
    for (const auto& t : Tabela()) {
        if (linha.compare(0, 2, t.Reg) != 0) continue;
        // The table's 61R row keeps its third character as a field of its own.
        if (t.Elemento == "Z61R" && linha.size() > 2 && linha[2] != 'R') continue;
        if (t.Elemento == "Z61" && linha.size() > 2 && linha[2] == 'R') continue;
        if (!t.Sub.empty() && linha.compare(2, t.Sub.size(), t.Sub) != 0) continue;
        escolhida = &t;
        break;
    }
    if (!escolhida) return r;
    r.Elemento = escolhida->Elemento;
    // Fields start after the register number and the row's Sub. Widths are added even past the end
    // of a short line, so Soma is the table's width, not the line's.
    size_t pos = 2 + escolhida->Sub.size();
    for (const auto& [nome, largura] : escolhida->Campos) {
        r.Campos[nome] = pos < linha.size() ? linha.substr(pos, static_cast<size_t>(largura)) : std::string();
        pos += static_cast<size_t>(largura);
    }
    r.Soma = static_cast<int>(pos);
    return r;
}

}  // namespace sintegra_teste
