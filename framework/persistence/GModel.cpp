/*
 * Saves and restores a model's name as the attribute "Name"; a set without it keeps the current
 * name and still loads.
 */
#include "framework/persistence/GModel.h"

#include "framework/core/FAttributes.h"

CM_DEFINE_CLASS(GModel, CmObject)

bool GModel::storeAttributes(FAttributes& attributes) const { return attributes.setCmString("Name", name); }

bool GModel::loadAttributes(FAttributes& attributes) {
  CmStr stored;
  if (attributes.queryString("Name", stored)) name = stored;
  return true;
}
