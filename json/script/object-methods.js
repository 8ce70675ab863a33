// Two methods on every object, added by plain assignment and so met by every for-in loop.
if (typeof Object.prototype.toJSONString !== "function") {
    Object.prototype.toJSONString = function (filter) {
        return JSON.stringify(this, filter);
    };
    Object.prototype.parseJSON = function (filter) {
        return JSON.parse(this, filter);
    };
}
