/*
 * Runs the definers one after another on the same runtime. DefineNSObject goes first because a
 * class names its superclass when it is built, as NSBlock does with NSObject.
 */
#include "standin/darwin/builtins.h"

#include "standin/darwin/runtime.h"

namespace standin::darwin {

void DefineBuiltins(Runtime& rt) {
  DefineNSObject(rt);
  DefineBlockClasses(rt);
  DefineNSString(rt);
  DefineNSData(rt);
  DefineNSNumber(rt);
  DefineNSArray(rt);
  DefineNSDictionary(rt);
  DefineNSURL(rt);
  DefineNSError(rt);
  DefineNSUserDefaults(rt);
  DefineCoreFoundationTypes(rt);
  DefineCoreGraphicsTypes(rt);
  DefinePowerTypes(rt);
  DefineNSProcessInfo(rt);
  DefineLocaleClasses(rt);
  DefineServiceManagement(rt);
  DefinePropertyLists(rt);
  DefineNSFileManager(rt);
  DefineNetworking(rt);
  DefineNSSet(rt);
}

}  // namespace standin::darwin
