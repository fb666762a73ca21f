#pragma once
// The program's resources. Start-up hands them to the framework with
// AfxSetResourceHandle(&QuorvexResources()).

#include "framework/resources/resource_module.h"

const ResourceModule& QuorvexResources();
