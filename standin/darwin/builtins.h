#pragma once

// The stand-in's classes and protocols, defined once when the runtime is
// first used (runtime.cpp). Each framework's file defines its own; the order
// here is the order of superclasses.

namespace standin::darwin {

class Runtime;

void DefineBuiltins(Runtime& rt);

void DefineNSObject(Runtime& rt);
void DefineBlockClasses(Runtime& rt);
void DefineNSString(Runtime& rt);
void DefineNSData(Runtime& rt);
void DefineNSNumber(Runtime& rt);
void DefineNSArray(Runtime& rt);
void DefineNSDictionary(Runtime& rt);
void DefineNSURL(Runtime& rt);
void DefineNSError(Runtime& rt);
void DefineNSUserDefaults(Runtime& rt);
void DefineCoreFoundationTypes(Runtime& rt);
void DefineCoreGraphicsTypes(Runtime& rt);
void DefinePowerTypes(Runtime& rt);
void DefineNSProcessInfo(Runtime& rt);
void DefineLocaleClasses(Runtime& rt);
void DefineServiceManagement(Runtime& rt);
void DefinePropertyLists(Runtime& rt);
void DefineNSFileManager(Runtime& rt);
void DefineNetworking(Runtime& rt);
void DefineNSSet(Runtime& rt);

}  // namespace standin::darwin
