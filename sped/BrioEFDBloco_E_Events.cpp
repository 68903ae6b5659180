/*
 * Each setter stores its handler and, when there is an owner, copies it into the owner's block E,
 * so the latest assignment replaces the earlier one there.
 */
#include "sped/BrioEFDBloco_E_Events.h"

#include "sped/BrioEFDBloco_E.h"
#include "sped/BrioSpedFiscal.h"

namespace sped {

TEventsBloco_E::TEventsBloco_E(TBrioSPEDFiscal* AOwner) : FOwner(AOwner) {}

void TEventsBloco_E::SetOnBeforeWriteRegistroE990(TWriteRegistroEvent Value) {
    // Value is moved from here, so the line below must copy from the field.
    FOnBeforeWriteRegistroE990 = std::move(Value);
    if (FOwner) FOwner->Bloco_E()->OnBeforeWriteRegistroE990 = FOnBeforeWriteRegistroE990;
}

void TEventsBloco_E::SetOnWriteRegistroE990(TWriteRegistroEvent Value) {
    FOnWriteRegistroE990 = std::move(Value);
    if (FOwner) FOwner->Bloco_E()->OnWriteRegistroE990 = FOnWriteRegistroE990;
}

void TEventsBloco_E::SetOnAfterWriteRegistroE990(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistroE990 = std::move(Value);
    if (FOwner) FOwner->Bloco_E()->OnAfterWriteRegistroE990 = FOnAfterWriteRegistroE990;
}

}  // namespace sped
