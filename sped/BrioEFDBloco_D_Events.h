/*
 * Offers nine handlers for D100, D110 and D510, one before, one during and one after each
 * register's writing. Each handler is read through a getter and replaced through a setter, which
 * also forwards it to the owner's block D. The getters return what was last set here, so an
 * assignment made directly on the block does not show up.
 */
#pragma once
// Write events of block D that a handler may bind on the component.
#include <string>

#include "sped/BrioTXTClass.h"

namespace sped {

class TBrioSPEDFiscal;

class TEventsBloco_D {
public:
    explicit TEventsBloco_D(TBrioSPEDFiscal* AOwner);
    // Copying is ruled out since two objects with one owner would overwrite each other's handlers
    // in the same block.
    TEventsBloco_D(const TEventsBloco_D&) = delete;
    TEventsBloco_D& operator=(const TEventsBloco_D&) = delete;
    TBrioSPEDFiscal* Owner() const { return FOwner; }
    std::string Name() const { return "EventsBloco_D"; }
    // The reference points at the stored member, so a later call of the setter changes what it
    // shows.
    const TWriteRegistroEvent& OnBeforeWriteRegistroD100() const { return FOnBeforeWriteRegistroD100; }
    void SetOnBeforeWriteRegistroD100(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroD110() const { return FOnBeforeWriteRegistroD110; }
    void SetOnBeforeWriteRegistroD110(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnBeforeWriteRegistroD510() const { return FOnBeforeWriteRegistroD510; }
    void SetOnBeforeWriteRegistroD510(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroD100() const { return FOnWriteRegistroD100; }
    void SetOnWriteRegistroD100(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroD110() const { return FOnWriteRegistroD110; }
    void SetOnWriteRegistroD110(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnWriteRegistroD510() const { return FOnWriteRegistroD510; }
    void SetOnWriteRegistroD510(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroD100() const { return FOnAfterWriteRegistroD100; }
    void SetOnAfterWriteRegistroD100(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroD110() const { return FOnAfterWriteRegistroD110; }
    void SetOnAfterWriteRegistroD110(TWriteRegistroEvent Value);
    const TWriteRegistroEvent& OnAfterWriteRegistroD510() const { return FOnAfterWriteRegistroD510; }
    void SetOnAfterWriteRegistroD510(TWriteRegistroEvent Value);

private:
    // Not owned and never reassigned after construction; null means that handlers are stored here
    // and not forwarded.
    TBrioSPEDFiscal* FOwner;
    TWriteRegistroEvent FOnBeforeWriteRegistroD100;
    TWriteRegistroEvent FOnBeforeWriteRegistroD110;
    TWriteRegistroEvent FOnBeforeWriteRegistroD510;
    TWriteRegistroEvent FOnWriteRegistroD100;
    TWriteRegistroEvent FOnWriteRegistroD110;
    TWriteRegistroEvent FOnWriteRegistroD510;
    TWriteRegistroEvent FOnAfterWriteRegistroD100;
    TWriteRegistroEvent FOnAfterWriteRegistroD110;
    TWriteRegistroEvent FOnAfterWriteRegistroD510;
};

}  // namespace sped
