// The DirectShow base classes as far as this product uses them: the one header to include.
#pragma once

#include "dshowsdk.h"

#include "combase.h"
#include "critsec.h"
#include "mediatype.h"
#include "setup.h"
#include "basefilter.h"
#include "basepin.h"
#include "baseinputpin.h"
#include "baseoutputpin.h"
#include "memallocator.h"
#include "outputqueue.h"
#include "persiststream.h"
#include "pospassthru.h"
#include "classfactory.h"
