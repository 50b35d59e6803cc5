// Stands in for the MD5 code of the npm package js-md5 when web/node_modules lacks it: the page
// then says that it cannot sign in (scripts/deps.sh installs the package; build again after it).
