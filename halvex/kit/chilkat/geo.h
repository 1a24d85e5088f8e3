// Where this machine is, as a public location service sees it.
#pragma once

class CStore;

// The JSON object that the location service of the setting kit.geo_url
// answers over HTTPS (members success, message, region, city, country,
// country_code), as text owned by the store; null on any failure, including
// an answer that is not a JSON object or says "success": false.
const char* hlvChilkatGeoLocate(CStore* store);
