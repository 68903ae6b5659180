/*
 * Binds the block D write handlers to the block of the owning component. Each setter moves the
 * handler into its own field and then, if there is an owner, copies it to the event of the same
 * name in the owner's block. The handler thus exists twice: the getters report the field, while
 * the block uses its copy. With an owner, Bloco_D() must already give a usable block when a setter
 * runs.
 */
#include "sped/BrioEFDBloco_D_Events.h"

#include "sped/BrioEFDBloco_D.h"
#include "sped/BrioSpedFiscal.h"

namespace sped {

// Only stores the pointer and calls nothing on the owner, which may be null.
TEventsBloco_D::TEventsBloco_D(TBrioSPEDFiscal* AOwner) : FOwner(AOwner) {}

void TEventsBloco_D::SetOnBeforeWriteRegistroD100(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistroD100 = std::move(Value);
    // Copies from the field because Value has already been moved from. Passing an empty event
    // clears the handler in both places.
    if (FOwner) FOwner->Bloco_D()->OnBeforeWriteRegistroD100 = FOnBeforeWriteRegistroD100;
}

void TEventsBloco_D::SetOnBeforeWriteRegistroD110(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistroD110 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnBeforeWriteRegistroD110 = FOnBeforeWriteRegistroD110;
}

void TEventsBloco_D::SetOnBeforeWriteRegistroD510(TWriteRegistroEvent Value) {
    FOnBeforeWriteRegistroD510 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnBeforeWriteRegistroD510 = FOnBeforeWriteRegistroD510;
}

void TEventsBloco_D::SetOnWriteRegistroD100(TWriteRegistroEvent Value) {
    FOnWriteRegistroD100 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnWriteRegistroD100 = FOnWriteRegistroD100;
}

void TEventsBloco_D::SetOnWriteRegistroD110(TWriteRegistroEvent Value) {
    FOnWriteRegistroD110 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnWriteRegistroD110 = FOnWriteRegistroD110;
}

void TEventsBloco_D::SetOnWriteRegistroD510(TWriteRegistroEvent Value) {
    FOnWriteRegistroD510 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnWriteRegistroD510 = FOnWriteRegistroD510;
}

void TEventsBloco_D::SetOnAfterWriteRegistroD100(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistroD100 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnAfterWriteRegistroD100 = FOnAfterWriteRegistroD100;
}

void TEventsBloco_D::SetOnAfterWriteRegistroD110(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistroD110 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnAfterWriteRegistroD110 = FOnAfterWriteRegistroD110;
}

void TEventsBloco_D::SetOnAfterWriteRegistroD510(TWriteRegistroEvent Value) {
    FOnAfterWriteRegistroD510 = std::move(Value);
    if (FOwner) FOwner->Bloco_D()->OnAfterWriteRegistroD510 = FOnAfterWriteRegistroD510;
}

}  // namespace sped
