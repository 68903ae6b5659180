/*
 * Reads, splits and checks SPED EFD text files for the tests built on it. Linhas cuts a file or
 * buffer into lines and Campos cuts a line into fields; the layout and tally checks work on those
 * and return each mismatch as text, so an empty vector means agreement. Expected field counts come
 * from tab-separated tables, and a Python script run through the shell judges the file
 * independently. The ArquivoEFD fixture fixes the clock and fills register 0000, and its Grava
 * saves the file and puts it through that script.
 */
#include "tests/sped/EFDTestSupport.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_0.h"

namespace efdteste {

const std::string kOraculos = std::string(QUENDOR_SHARED_DIR) + "/oracles/sped/";
const std::string kDados = std::string(QUENDOR_SOURCE_DIR) + "/tests/sped/data/";

std::vector<std::string> Linhas(const std::string& Arquivo) {
    const std::string bytes = rtl::ReadFileBytes(Arquivo);
    std::vector<std::string> linhas;
    size_t ini = 0;
    // Text after the last CR LF is not returned as a line; it leaves ini short of the file size,
    // which the check below reports. An empty file gives no lines and passes.
    for (size_t p; (p = bytes.find("\r\n", ini)) != std::string::npos; ini = p + 2)
        linhas.push_back(bytes.substr(ini, p - ini));
    EXPECT_EQ(ini, bytes.size()) << "a última linha deve terminar em CR LF";
    return linhas;
}

std::string Mensagem(const std::function<void()>& Criar) {
    try {
        Criar();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "nenhuma exceção";
}

std::vector<std::string> Linhas(const rtl::TStringList& Conteudo) {
    std::vector<std::string> linhas;
    for (int i = 0; i < Conteudo.Count(); ++i) linhas.push_back(Conteudo[i]);
    return linhas;
}

std::vector<std::string> Campos(const std::string& Linha) {
    std::vector<std::string> campos;
    std::string atual;
    // Starts at 1 to step over the leading bar. A field is stored only when its closing bar is
    // met, so "|0990|3|" gives "0990" and "3", and text after the last bar is dropped.
    for (size_t i = 1; i < Linha.size(); ++i) {
        if (Linha[i] == '|') {
            campos.push_back(atual);
            atual.clear();
        } else {
            atual += Linha[i];
        }
    }
    return campos;
}

std::string Verificador(const std::string& Arquivo, const std::string& Extra, int& Codigo) {
    // Extra goes to the shell as it is, so the caller quotes any path in it. Joining stderr to the
    // output lets a failed check show the script's own error.
    const std::string comando = "python3 '" + kOraculos + "check_efd_block9.py' '" + Arquivo + "' " + Extra + " 2>&1";
    std::FILE* p = popen(comando.c_str(), "r");
    std::string saida;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) saida += buf;
    const int status = p ? pclose(p) : -1;
    // Codigo is -1 when the pipe could not be opened or the script did not exit normally, so
    // neither can pass for exit code 0.
    Codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

namespace {

// A non-null Edicao means that the table has an edition column before the register, and only rows
// of that edition are kept; with null, the register comes first. A register that repeats keeps its
// last count.
std::map<std::string, int> Tabela(const std::string& Arquivo, const std::string* Edicao) {
    std::ifstream in(kOraculos + Arquivo);
    std::map<std::string, int> n;
    std::string linha;
    std::getline(in, linha);  // header
    while (std::getline(in, linha)) {
        std::istringstream s(linha);
        std::string ed, reg, qtd;
        if (Edicao) std::getline(s, ed, '\t');
        std::getline(s, reg, '\t');
        std::getline(s, qtd, '\t');
        if (!Edicao || ed == *Edicao) n[reg] = std::stoi(qtd);
    }
    return n;
}

}  // namespace

std::map<std::string, int> CamposDoGuia(const std::string& Edicao) {
    return Tabela("efd_icms_ipi_fields_by_guia_version.tsv", &Edicao);
}

std::map<std::string, int> CamposPythonSped() { return Tabela("efd_icms_ipi_fields_python-sped.tsv", nullptr); }

std::vector<std::string> ForaDoLayout(const std::vector<std::string>& Linhas, const std::map<std::string, int>& Layout,
                                      const std::string& Blocos, const std::set<std::string>& Ignorar) {
    std::vector<std::string> fora;
    for (const std::string& l : Linhas) {
        const std::vector<std::string> c = Campos(l);
        if (c.empty() || Blocos.find(c[0][0]) == std::string::npos || Ignorar.count(c[0])) continue;
        const auto it = Layout.find(c[0]);
        if (it == Layout.end()) continue;
        if (static_cast<int>(c.size()) != it->second)
            fora.push_back(l + " (" + std::to_string(c.size()) + " campos, o leiaute diz " +
                           std::to_string(it->second) + ")");
    }
    return fora;
}

std::map<std::string, int> Tally9900(const std::vector<std::string>& Linhas) {
    std::map<std::string, int> tally;
    for (const std::string& l : Linhas) {
        const std::vector<std::string> c = Campos(l);
        // Only rows of exactly three fields count: "|9900|C100|7|" gives tally["C100"] = 7.
        if (c.size() == 3 && c[0] == "9900") tally[c[1]] = std::stoi(c[2]);
    }
    return tally;
}

std::vector<std::string> TallyErrado(const std::vector<std::string>& Linhas, const std::string& Blocos) {
    std::map<std::string, int> contadas;
    for (const std::string& l : Linhas) ++contadas[l.substr(1, 4)];
    const std::map<std::string, int> tally = Tally9900(Linhas);
    std::vector<std::string> errados;
    // Walks the registers found in the file, so a 9900 row for a register without lines is not
    // reported.
    for (const auto& [reg, n] : contadas) {
        if (Blocos.find(reg[0]) == std::string::npos) continue;
        const auto it = tally.find(reg);
        if (it == tally.end() || it->second != n)
            errados.push_back(reg + ": " + std::to_string(n) + " linhas, 9900 diz " +
                              (it == tally.end() ? std::string("nada") : std::to_string(it->second)));
    }
    return errados;
}

void ArquivoEFD::SetUp() {
    PastaTemporaria::SetUp();
    // The E310 form follows the machine's date; the files here are written as on 10/02/2024.
    rtl::SetClock([] { return rtl::EncodeDateTime(2024, 2, 10, 9, 0, 0, 0); });
    sped.SetOnError([this](const std::string& m) { erros.push_back(m); });
    sped.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
    sped.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
    sped.SetPath(Pasta());
    sped.SetArquivo("SPED.txt");
    sped::TRegistro0000* r = sped.Bloco_0()->Registro0000New();
    r->COD_VER = sped::TBrioCodVer::vlVersao110;
    r->NOME = "POSTO QUENDOR LTDA";
    r->CNPJ = "11222333000181";
    r->UF = "SP";
    r->IE = "110042490114";
    r->COD_MUN = 3550308;
    r->IND_PERFIL = sped::TBrioIndPerfil::pfPerfilB;
    r->IND_ATIV = sped::TBrioIndAtiv::atOutros;
}

void ArquivoEFD::TearDown() {
    rtl::SetClock({});
    PastaTemporaria::TearDown();
}

std::vector<std::string> ArquivoEFD::Grava() {
    sped.SaveFileTXT();
    const std::vector<std::string> linhas = Linhas(Final());
    int codigo = -1;
    const std::string saida = Verificador(Final(), "", codigo);
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_EQ(Campos(linhas.back()), (std::vector<std::string>{"9999", std::to_string(linhas.size())}));
    return linhas;
}

}  // namespace efdteste
