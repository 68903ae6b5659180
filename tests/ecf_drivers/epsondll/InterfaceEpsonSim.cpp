// A stand-in for the maker's InterfaceEpson.dll, loaded by the Epson driver's tests: it keeps
// the calls it got and answers each command from a small table, as the library does with a
// printer behind it (head: 8 characters, printer status, fiscal status, return code).
#include <cstring>
#include <string>

namespace {
std::string gChamadas;
std::string gRetorno = "0000";
int gResultadoEnvio = 0;

void Copia(char* destino, const std::string& texto, size_t tamanho) {
    std::strncpy(destino, texto.c_str(), tamanho - 1);
    destino[tamanho - 1] = '\0';
}
}  // namespace

extern "C" {

int EPSON_Serial_Abrir_Porta(int baud, int porta) {
    gChamadas += "Abrir(" + std::to_string(baud) + "," + std::to_string(porta) + ");";
    return 0;
}
int EPSON_Serial_Fechar_Porta() {
    gChamadas += "Fechar;";
    return 0;
}
int EPSON_Config_Habilita_EAD(int on) {
    gChamadas += "EAD(" + std::to_string(on) + ");";
    return 0;
}
int EPSON_Send_From_FileEXX(const char* comando, char* cabecalho, char* dados) {
    const std::string c = comando;
    gChamadas += c + ";";
    std::string d;
    if (c.rfind("0905|", 0) == 0) d = "56";
    else if (c.rfind("0585|", 0) == 0) d = "2|3";
    else if (c.rfind("0402|", 0) == 0) d = "EP99|MFD99|TM|TM-T900F FBIII|x|02.00";
    else if (c.rfind("0810|", 0) == 0) d = "1";
    const bool falha = gResultadoEnvio != 0;
    Copia(cabecalho, std::string(falha ? "0000FFFF" : "00000000") + "0000C000" + gRetorno, 21);
    Copia(dados, d, 4097);
    return gResultadoEnvio;
}
int EPSON_Obter_Dados_MF_MFD() { return 0; }
int EPSON_Obter_Arquivos_Binarios() { return 0; }
int EPSON_Obter_Arquivo_Binario_MF() { return 0; }
int EPSON_Obter_Arquivo_Binario_MFD() { return 0; }

// For the tests.
const char* InterfaceEpsonSim_Chamadas() { return gChamadas.c_str(); }
void InterfaceEpsonSim_Responde(const char* retorno, int resultado) {
    gRetorno = retorno;
    gResultadoEnvio = resultado;
}
}
