#pragma once
// Wire protocol of the Quattro fiscal printers, which speak the Sweda "ESC ." frame (the frame,
// the character helpers and the check list come from the Sweda protocol unit): the end of a
// reply, the classification of a reply with the Quattro's numbered refusals, and the register
// query "56" + number. No I/O here: the driver and the simulator share it.
#include <string>

#include "ecf_drivers/BrioECFSwedaProtocolo.h"

namespace ecf::quattro {

using sweda::Car;
using sweda::MontaFrame;
using sweda::Trecho;

// What an empty reply stands for.
extern const char* const RespostaVazia;

// Ends with "}" and has at least 3 characters.
bool RespostaCompleta(const std::string& Resposta);

// The text of a refusal code; empty for a code without one.
std::string MensagemRecusa(int Codigo);

struct TQuattroClassificacao {
    std::string Erro;        // empty: the command was done
    bool Verifique = false;  // append the check list
    bool PoucoPapel = false;
    bool FimDePapel = false;  // code 68 or "FIM DE PAPEL": the component's paper-out handling
    bool Positiva = false;
    std::string Sequencia;  // of a ".+" reply, characters 3 to 6
    std::string Mensagem() const { return Verifique ? Erro + sweda::MsgVerifique : Erro; }
};
// SeqAnterior: the sequence of the last positive reply. A refusal whose code field is not a number
// raises the number parser's conversion error.
TQuattroClassificacao ClassificaResposta(const std::string& Resposta, const std::string& SeqAnterior);

// The value of a register reply ".+" + number + value; empty when the reply is of another register.
std::string ValorRegistro(const std::string& Resposta, const std::string& Numero);

// The built-in cheque layouts, bank code + layout digits, in order.
extern const char* const ModelosChequePadrao[];
extern const int NumModelosChequePadrao;

}  // namespace ecf::quattro
